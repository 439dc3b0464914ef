#pragma once

#include <QObject>

#include "Panes/PaneRect.h"

namespace kelvra {

// Where the pointer of a pane drag is, in grid coordinates. Kept apart from PaneDragController so
// that pointer movement redraws only the tag that follows the pointer, not every view observing
// the controller. Created and owned by the controller, never replaced.
class PaneDragGhost final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    PanePoint location() const { return m_location; }
    void setLocation(PanePoint location);

signals:
    // The pointer moved; the last location is kept after the drag ends.
    void locationChanged();

private:
    PanePoint m_location;
};

} // namespace kelvra
