#pragma once

#include <QObject>

#include "Workspaces/WorkspaceRowDropDelegate.h"

class QWidget;

namespace kelvra {

// Feeds a sidebar row's drag events to its drop delegate. Installed as an event filter on the row
// widget, whose drops it turns on and which it outlives by nothing (the widget is its parent).
// Only drags that carry text reach the delegate; the rest are refused untouched. A drag move is
// accepted with the move action while a landing is shown and ignored (the forbidden pointer)
// otherwise; a drop is accepted when the delegate takes it.
class WorkspaceRowDropTarget final : public QObject {
    Q_OBJECT

public:
    WorkspaceRowDropTarget(QWidget* row, WorkspaceRowDropDelegate delegate);

    // The panel hands a new delegate when the row's id, height or rules change.
    void setDelegate(WorkspaceRowDropDelegate delegate) { m_delegate = std::move(delegate); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WorkspaceRowDropDelegate m_delegate;
    bool m_dragIsText = false; // the drag over the row now passed validation
};

} // namespace kelvra
