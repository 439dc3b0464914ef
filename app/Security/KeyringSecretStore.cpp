#include "Security/KeyringSecretStore.h"

#include "Security/FileSecretStore.h"
#include "core/DataPaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace kelvra {

namespace {

const QString kService = QStringLiteral("KelvraIDE");
const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");

// Runs a keychain job to its end and reports whether it succeeded.
bool runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

KeyringSecretStore::KeyringSecretStore()
    : m_profile(QString::fromStdString(DataPaths::activeProfile().value_or("default"))) {}

bool KeyringSecretStore::isAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretServiceName))
        return true;
    const QStringList activatable = bus.interface()->activatableServiceNames();
    return activatable.contains(kSecretServiceName);
}

QString KeyringSecretStore::entryKey(std::string_view name) const {
    return m_profile + QLatin1Char('/') + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::optional<std::string> KeyringSecretStore::read(std::string_view name) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(entryKey(name));
    if (!runJob(job))
        return std::nullopt;
    return job.textData().toStdString();
}

bool KeyringSecretStore::write(std::string_view name, std::string_view value) {
    if (value.empty()) {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(entryKey(name));
        return runJob(job) || job.error() == QKeychain::EntryNotFound;
    }
    QKeychain::WritePasswordJob job(kService);
    job.setKey(entryKey(name));
    job.setTextData(QString::fromUtf8(value.data(), qsizetype(value.size())));
    return runJob(job);
}

std::string KeyringSecretStore::locationDescription() const {
    return "Stored in the system keyring.";
}

std::unique_ptr<SecretStore> SecretStore::system() {
    if (KeyringSecretStore::isAvailable())
        return std::make_unique<KeyringSecretStore>();
    return std::make_unique<FileSecretStore>(FileSecretStore::defaultFile());
}

} // namespace kelvra
