#include "PaneViews/PaneHeaderDrag.h"

#include <cmath>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "Panes/PaneDragController.h"

namespace kelvra {

namespace {

PanePoint panePoint(QPointF point) {
    return {point.x(), point.y()};
}

} // namespace

PaneHeaderDrag::PaneHeaderDrag(AppModel& app, WorkspaceTab& tab, PaneDragController& controller,
                               const Uuid& paneId, StructuralAnimation animated)
    : m_app(app), m_tab(tab), m_controller(&controller), m_paneId(paneId), m_animated(std::move(animated)) {
    if (!m_animated)
        m_animated = [](const std::function<void()>& change) { change(); };
}

PaneHeaderDrag::~PaneHeaderDrag() {
    if (dragsThisPane())
        m_controller->reset();
}

bool PaneHeaderDrag::dragsThisPane() const {
    return m_controller && m_controller->drag() && m_controller->drag()->paneId == m_paneId;
}

void PaneHeaderDrag::press(QPointF point) {
    m_pressed = true;
    m_moving = false;
    m_pressPoint = point;
}

void PaneHeaderDrag::move(QPointF point) {
    if (!m_pressed)
        return;
    const QPointF moved = point - m_pressPoint;
    if (!m_moving && std::hypot(moved.x(), moved.y()) < minimumDistance)
        return;
    m_moving = true;
    changed(point);
}

void PaneHeaderDrag::release(QPointF point) {
    const bool wasMoving = m_pressed && m_moving;
    m_pressed = false;
    m_moving = false;
    if (wasMoving)
        ended(point);
}

void PaneHeaderDrag::changed(QPointF point) {
    if (!m_controller)
        return;
    if (dragsThisPane()) {
        m_controller->update(panePoint(point));
        return;
    }
    const std::optional<WorkspaceTab::PaneTab> paneTab = m_tab.activePaneTab();
    if (!paneTab || paneTab->paneTree.leafIds().size() < 2 || paneTab->maximizedPaneID)
        return;
    const std::optional<PaneLeaf> leaf = paneTab->paneTree.leaf(m_paneId);
    if (!leaf)
        return;
    const std::string title = m_app.paneDisplayTitle(m_paneId, m_tab).value_or("Terminal");
    m_controller->begin(*leaf, title.empty() ? "Terminal" : title, paneTab->paneTree, panePoint(point));
    m_controller->update(panePoint(point));
}

void PaneHeaderDrag::ended(QPointF point) {
    if (!dragsThisPane())
        return;
    m_controller->update(panePoint(point));
    const std::optional<PaneDragController::DropResult> drop = m_controller->end();
    if (!drop)
        return;
    m_animated([&] {
        if (const auto edge = drop->target.edge())
            m_app.movePane(drop->paneId, *edge);
        else if (const auto pane = drop->target.paneTarget())
            m_app.movePane(drop->paneId, pane->first, pane->second);
    });
}

} // namespace kelvra
