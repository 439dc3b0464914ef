#include "Blocks/KeyMonitor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace kelvra {

namespace {

// The one application event filter behind every monitor. It stays installed once made: after a
// handler took a shortcut override and closed its card (the last monitor), the press that
// follows must still be swallowed.
class KeyMonitorDispatcher final : public QObject {
public:
    static KeyMonitorDispatcher& instance() {
        static auto* dispatcher = new KeyMonitorDispatcher;
        return *dispatcher;
    }

    void add(const KeyMonitor* monitor) { m_monitors.push_back(monitor); }
    void remove(const KeyMonitor* monitor) { std::erase(m_monitors, monitor); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyRelease) {
            m_overrideVerdict.reset();
            return false;
        }
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // One press reaches this filter once per receiver on its way (the window, the focus
        // widget, then each parent that is offered it): the handlers hear it once.
        if (m_last && m_last->event == event && m_last->type == type && continuesDelivery(m_last->receiver, watched))
            return verdict(key, m_last->consumed);

        bool consumed = false;
        if (type == QEvent::KeyPress && m_overrideVerdict && m_overrideVerdict->key == key->key()
            && m_overrideVerdict->modifiers == key->modifiers()) {
            // The handlers already decided on this press when it was offered as an override.
            consumed = m_overrideVerdict->consumed;
            m_overrideVerdict.reset();
        } else {
            consumed = offerToMonitors(key);
            if (type == QEvent::ShortcutOverride)
                m_overrideVerdict = Verdict{key->key(), key->modifiers(), consumed};
        }
        m_last = Delivery{event, type, QPointer<QObject>(watched), consumed};
        return verdict(key, consumed);
    }

private:
    struct Delivery {
        const QEvent* event;
        QEvent::Type type;
        QPointer<QObject> receiver;
        bool consumed;
    };
    struct Verdict {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
    };

    KeyMonitorDispatcher() { QCoreApplication::instance()->installEventFilter(this); }

    static bool continuesDelivery(const QObject* previous, const QObject* watched) {
        if (!previous || !watched || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        if (previous->isWidgetType())
            return widget->isAncestorOf(static_cast<const QWidget*>(previous));
        if (auto* window = qobject_cast<const QWindow*>(previous))
            return widget->window()->windowHandle() == window;
        return false;
    }

    // A taken shortcut override is accepted: the application then tries no shortcut for it.
    static bool verdict(QKeyEvent* key, bool consumed) {
        if (consumed)
            key->accept();
        return consumed;
    }

    bool offerToMonitors(QKeyEvent* key) const {
        // A handler may close its card, and with it remove monitors, while we walk.
        const std::vector<const KeyMonitor*> newestFirst(m_monitors.rbegin(), m_monitors.rend());
        for (const KeyMonitor* monitor : newestFirst) {
            if (std::find(m_monitors.begin(), m_monitors.end(), monitor) == m_monitors.end())
                continue;
            if (monitor->offer(key))
                return true;
        }
        return false;
    }

    std::vector<const KeyMonitor*> m_monitors; // oldest first
    std::optional<Delivery> m_last;
    std::optional<Verdict> m_overrideVerdict;
};

} // namespace

KeyMonitor::KeyMonitor(Handler handler, Capture capture) : m_handler(std::move(handler)) {
    if (capture == Capture::modal)
        m_hold = std::make_unique<ModalKeyCapture::Hold>();
    KeyMonitorDispatcher::instance().add(this);
}

KeyMonitor::~KeyMonitor() {
    m_hold.reset();
    KeyMonitorDispatcher::instance().remove(this);
}

bool KeyMonitor::offer(QKeyEvent* event) const {
    // A copy: the handler may destroy this monitor, and with it m_handler, while it runs.
    const Handler handler = m_handler;
    return handler && handler(event);
}

} // namespace kelvra
