#pragma once

#include <QObject>

class QWidget;

namespace kelvra {

// Focuses a text field's pane when the field takes keyboard focus through a click inside it, and
// not when focus arrives from the keyboard (Tab, a shortcut): every key press clears the click
// router's latest press first. Attached to a field with activatesPaneOnClickFocus(); lives as
// the field's child.
class PaneClickFocusActivator final : public QObject {
    Q_OBJECT

public:
    explicit PaneClickFocusActivator(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_field;
};

// Attaches a PaneClickFocusActivator to the field; the field is returned for chaining.
QWidget* activatesPaneOnClickFocus(QWidget* field);

} // namespace kelvra
