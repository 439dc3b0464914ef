#include "App/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "core/DataPaths.h"

namespace kelvra {

namespace {

QString socketPath() {
    return QString::fromStdString((DataPaths::configDirectory() / "app.sock").string());
}

QString lockPath() {
    return QString::fromStdString((DataPaths::configDirectory() / "app.lock").string());
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::claim() {
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock left by a process that is gone is taken over by tryLock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool SingleInstance::handOver(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(revealRequest);
            socket.flush();
            while (socket.bytesAvailable() < qint64(qstrlen(revealAnswer)) &&
                   socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            }
            if (socket.readAll().startsWith(revealAnswer))
                return true;
        }
        // The running process may not listen yet.
        QThread::msleep(50);
    }
    return false;
}

bool SingleInstance::listen(std::function<void()> reveal) {
    if (!m_lock)
        return false;
    m_reveal = std::move(reveal);
    // Holding the lock, a socket file left behind is a dead process's.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                if (line == revealRequest) {
                    if (m_reveal)
                        m_reveal();
                    socket->write(revealAnswer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return m_server->listen(socketPath());
}

} // namespace kelvra
