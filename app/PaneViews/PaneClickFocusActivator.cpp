#include "PaneViews/PaneClickFocusActivator.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "PaneViews/PaneClickRouter.h"
#include "Panes/PaneActivation.h"

namespace kelvra {

PaneClickFocusActivator::PaneClickFocusActivator(QWidget* field) : QObject(field), m_field(field) {
    field->installEventFilter(this);
}

bool PaneClickFocusActivator::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field || event->type() != QEvent::FocusIn)
        return false;
    const PaneActivation activation = PaneActivationKey.read(m_field);
    if (activation.isNone())
        return false;
    const QWidget* focused = QApplication::focusWidget();
    if (focused && PaneClickRouter::shared().consumeLatestPress(focused))
        activation.action();
    return false;
}

QWidget* activatesPaneOnClickFocus(QWidget* field) {
    new PaneClickFocusActivator(field);
    return field;
}

} // namespace kelvra

#include "moc_PaneClickFocusActivator.cpp"
