#include "PaneViews/SubtreeEventObserver.h"

#include <QChildEvent>
#include <QWidget>

namespace kelvra {

SubtreeEventObserver::SubtreeEventObserver(QWidget* root, Observer observer)
    : QObject(root), m_observer(std::move(observer)) {
    watch(root);
}

void SubtreeEventObserver::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool SubtreeEventObserver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            watch(child);
    }
    m_observer(watched, event);
    return false;
}

} // namespace kelvra

#include "moc_SubtreeEventObserver.cpp"
