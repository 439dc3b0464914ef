#include "AppLock/AppLockActivityMonitor.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace kelvra {

AppLockActivityMonitor::AppLockActivityMonitor(std::function<void()> onActivity, QObject* parent)
    : QObject(parent), m_onActivity(std::move(onActivity)) {
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

AppLockActivityMonitor::~AppLockActivityMonitor() {
    if (auto* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool AppLockActivityMonitor::countsAsActivity(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

bool AppLockActivityMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (countsAsActivity(event))
        m_onActivity();
    return QObject::eventFilter(watched, event);
}

} // namespace kelvra

#include "moc_AppLockActivityMonitor.cpp"
