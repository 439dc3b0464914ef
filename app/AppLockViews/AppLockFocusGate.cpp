#include "AppLockViews/AppLockFocusGate.h"

#include <QApplication>
#include <QVBoxLayout>

#include "AppLock/AppLockController.h"

namespace kelvra {

AppLockFocusGate::AppLockFocusGate(AppLockController& lock, QWidget* content, QWidget* parent)
    : QWidget(parent), m_lock(lock), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    connect(&lock, &AppLockController::phaseChanged, this, &AppLockFocusGate::sync);
    connect(&lock, &AppLockController::setupDeferredChanged, this, &AppLockFocusGate::sync);
    connect(&lock, &AppLockController::focusReleaseRequested, this, &AppLockFocusGate::releaseFocusEverywhere);
    sync();
}

void AppLockFocusGate::sync() {
    const bool blocking = m_lock.isBlocking();
    if (blocking && m_content->isAncestorOf(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
    m_content->setEnabled(!blocking);
}

void AppLockFocusGate::releaseFocusEverywhere() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (QWidget* focused = window->focusWidget())
            focused->clearFocus();
    }
}

} // namespace kelvra

#include "moc_AppLockFocusGate.cpp"
