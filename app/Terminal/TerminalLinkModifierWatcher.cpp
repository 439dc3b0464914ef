#include "Terminal/TerminalLinkModifierWatcher.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kelvra {

namespace {

Qt::KeyboardModifier modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

LinkModifierWatcher::LinkModifierWatcher(QObject* parent) : QObject(parent) {}

LinkModifierWatcher::~LinkModifierWatcher() { stop(); }

void LinkModifierWatcher::start(Handler handler) {
    if (m_watching || !QCoreApplication::instance())
        return;
    m_handler = std::move(handler);
    m_lastReported.reset();
    QCoreApplication::instance()->installEventFilter(this);
    m_watching = true;
}

void LinkModifierWatcher::stop() {
    if (!m_watching)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_watching = false;
    m_handler = nullptr;
}

bool LinkModifierWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifier changed = modifierOfKey(key->key());
    if (changed == Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    Qt::KeyboardModifiers now = key->modifiers();
    now.setFlag(changed, event->type() == QEvent::KeyPress);
    // A key event reaches the filter once for every widget it propagates to, and auto-repeat
    // sends the same state again: report changes only.
    if (m_lastReported == now)
        return QObject::eventFilter(watched, event);
    m_lastReported = now;
    if (m_handler) {
        const Handler handler = m_handler; // the handler may stop the watcher
        handler(now);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvra

#include "moc_TerminalLinkModifierWatcher.cpp"
