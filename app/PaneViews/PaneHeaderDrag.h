#pragma once

#include <QPointF>
#include <QPointer>

#include "PaneViews/PaneViewContext.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;
class PaneDragController;
class WorkspaceTab;

// Moving a pane by dragging its card's header. A press moved by 4 points starts a drag through
// the area's controller (only while the pane tab holds more than one pane and none is
// maximized); the release drops the pane where the controller's highlight showed, through the
// application model's pane moves. Points are in the card's own coordinates. Owned by the card;
// a card that goes away mid-drag ends the drag with it.
class PaneHeaderDrag final {
public:
    // `animated` runs the drop so that the area animates the move.
    PaneHeaderDrag(AppModel& app, WorkspaceTab& tab, PaneDragController& controller, const Uuid& paneId,
                   StructuralAnimation animated);
    ~PaneHeaderDrag();
    PaneHeaderDrag(const PaneHeaderDrag&) = delete;
    PaneHeaderDrag& operator=(const PaneHeaderDrag&) = delete;

    void press(QPointF point);
    void move(QPointF point);
    void release(QPointF point);

    static constexpr double minimumDistance = 4;

private:
    bool dragsThisPane() const;
    void changed(QPointF point);
    void ended(QPointF point);

    AppModel& m_app;
    WorkspaceTab& m_tab;
    QPointer<PaneDragController> m_controller;
    Uuid m_paneId;
    StructuralAnimation m_animated;
    bool m_pressed = false;
    bool m_moving = false;
    QPointF m_pressPoint;
};

} // namespace kelvra
