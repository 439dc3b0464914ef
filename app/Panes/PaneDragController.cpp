#include "Panes/PaneDragController.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

// The closed hand shows for the whole drag; push and pop are paired by the presence of a drag so
// the application's cursor stack stays balanced however the drag ends.
void pushDragCursor() {
    if (qGuiApp)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
}

void popDragCursor() {
    if (qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

std::optional<std::pair<Uuid, PaneDropZone>> PaneDragController::DropTarget::paneTarget() const {
    if (const PaneTarget* target = std::get_if<PaneTarget>(&m_value))
        return std::make_pair(target->id, target->zone);
    return std::nullopt;
}

std::optional<SplitDirection> PaneDragController::DropTarget::edge() const {
    if (const SplitDirection* direction = std::get_if<SplitDirection>(&m_value))
        return *direction;
    return std::nullopt;
}

PaneDragController::PaneDragController(QObject* parent) : QObject(parent), m_ghost(new PaneDragGhost(this)) {}

PaneDragController::~PaneDragController() {
    if (m_drag)
        popDragCursor();
}

std::vector<std::pair<Uuid, PaneRect>> PaneDragController::cardFrames(const PaneNode& tree,
                                                                      PaneSize gridSize) {
    const auto frames = tree.leafFrames({0, 0, gridSize.width, gridSize.height});
    std::vector<std::pair<Uuid, PaneRect>> cards;
    for (const Uuid& id : tree.leafIds())
        cards.emplace_back(id, frames.at(id).insetBy(cardInset, cardInset));
    return cards;
}

std::optional<PaneRect> PaneDragController::frame(const Uuid& paneId) const {
    for (const auto& [id, rect] : m_frames) {
        if (id == paneId)
            return rect;
    }
    return std::nullopt;
}

void PaneDragController::begin(const PaneLeaf& leaf, const std::string& title, const PaneNode& tree,
                               PanePoint headerPoint) {
    reset();
    if (!(m_gridSize.width > 0) || !(m_gridSize.height > 0))
        return;
    std::vector<std::pair<Uuid, PaneRect>> frames = cardFrames(tree, m_gridSize);
    const bool known =
        std::any_of(frames.begin(), frames.end(), [&](const auto& entry) { return entry.first == leaf.id; });
    if (!known)
        return;
    m_frames = std::move(frames);
    m_tree = tree;

    // An edge is offered only where docking changes the arrangement, and its preview is exactly
    // where the pane would end up.
    const std::string signature = tree.layoutSignature();
    for (SplitDirection direction : allSplitDirections) {
        const PaneNode docked = tree.movingToRootEdge(leaf.id, direction);
        if (docked.layoutSignature() == signature)
            continue;
        for (const auto& [id, rect] : cardFrames(docked, m_gridSize)) {
            if (id == leaf.id)
                m_edgeDocks[direction] = rect;
        }
    }

    m_drag = DragState{leaf.id, title, leaf.kind};
    m_ghost->setLocation(gridPoint(headerPoint, leaf.id).value_or(PanePoint{}));
    pushDragCursor();
    emit dragChanged();
}

std::optional<PanePoint> PaneDragController::gridPoint(PanePoint point, const Uuid& paneId) const {
    const std::optional<PaneRect> card = frame(paneId);
    if (!card)
        return std::nullopt;
    return PanePoint{point.x + card->minX(), point.y + card->minY()};
}

void PaneDragController::update(PanePoint headerPoint) {
    if (!m_drag)
        return;
    const std::optional<PanePoint> p = gridPoint(headerPoint, m_drag->paneId);
    if (!p)
        return;
    m_ghost->setLocation(*p);

    if (const std::optional<SplitDirection> edge = edgeDockTarget(*p)) {
        setTarget(DropTarget::workspaceEdge(*edge));
        return;
    }
    const auto hit = hitTest(*p, m_drag->paneId);
    if (!hit) {
        setTarget(std::nullopt);
        return;
    }
    const auto& [id, rect] = *hit;
    std::optional<PaneDropZone> favoring;
    if (m_target) {
        if (const auto current = m_target->paneTarget(); current && current->first == id)
            favoring = current->second;
    }
    PaneDropZone zone = PaneDropZone::resolve(*p, rect, favoring, zoneBias);
    // Placing a pane on the side of a neighbour where it already sits changes nothing: offer a swap.
    if (const auto side = zone.edgeDirection(); side && m_tree) {
        if (m_tree->moving(m_drag->paneId, id, *side).layoutSignature() == m_tree->layoutSignature())
            zone = PaneDropZone::center();
    }
    setTarget(DropTarget::pane(id, zone));
}

std::optional<SplitDirection> PaneDragController::edgeDockTarget(PanePoint p) const {
    const std::pair<SplitDirection, double> candidates[] = {
        {SplitDirection::left, p.x},
        {SplitDirection::right, m_gridSize.width - p.x},
        {SplitDirection::up, p.y},
        {SplitDirection::down, m_gridSize.height - p.y},
    };
    std::optional<std::pair<SplitDirection, double>> best;
    for (const auto& [direction, distance] : candidates) {
        if (!m_edgeDocks.contains(direction))
            continue;
        const bool held = m_target && m_target->edge() == direction;
        const double limit = held ? edgeBandInsideHeld : edgeBandInside;
        if (distance < -edgeBandOutside || distance > limit)
            continue;
        if (!best || distance < best->second)
            best = std::make_pair(direction, distance);
    }
    if (!best)
        return std::nullopt;
    return best->first;
}

std::optional<std::pair<Uuid, PaneRect>> PaneDragController::hitTest(PanePoint p,
                                                                     const Uuid& excluding) const {
    std::optional<std::pair<Uuid, PaneRect>> nearest;
    double nearestDistance = 0;
    for (const auto& entry : m_frames) {
        if (entry.first == excluding)
            continue;
        if (entry.second.contains(p))
            return entry;
        const double d = distance(p, entry.second);
        if (!nearest || d < nearestDistance) {
            nearest = entry;
            nearestDistance = d;
        }
    }
    if (nearest && nearestDistance <= nearestPaneReach)
        return nearest;
    return std::nullopt;
}

double PaneDragController::distance(PanePoint p, const PaneRect& r) {
    double dx = r.minX() - p.x;
    if (!(dx > 0))
        dx = std::max(0.0, p.x - r.maxX());
    double dy = r.minY() - p.y;
    if (!(dy > 0))
        dy = std::max(0.0, p.y - r.maxY());
    return std::sqrt(dx * dx + dy * dy);
}

std::optional<PaneDragController::DropResult> PaneDragController::end() {
    std::optional<DropResult> result;
    if (m_drag && m_target)
        result = DropResult{m_drag->paneId, *m_target};
    reset();
    return result;
}

void PaneDragController::reset() {
    const bool hadDrag = m_drag.has_value();
    if (hadDrag)
        popDragCursor();
    m_drag.reset();
    m_frames.clear();
    m_edgeDocks.clear();
    m_tree.reset();
    setTarget(std::nullopt);
    if (hadDrag)
        emit dragChanged();
}

void PaneDragController::setTarget(std::optional<DropTarget> target) {
    if (target == m_target)
        return;
    m_target = std::move(target);
    emit targetChanged();
}

std::optional<PaneRect> PaneDragController::highlightRect(const DropTarget& target) const {
    if (const auto edge = target.edge()) {
        const auto it = m_edgeDocks.find(*edge);
        if (it == m_edgeDocks.end())
            return std::nullopt;
        return it->second;
    }
    const auto [id, zone] = *target.paneTarget();
    const std::optional<PaneRect> card = frame(id);
    if (!card)
        return std::nullopt;
    return zone.highlightRect(*card);
}

} // namespace kelvra

#include "moc_PaneDragController.cpp"
