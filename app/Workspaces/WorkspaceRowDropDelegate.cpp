#include "Workspaces/WorkspaceRowDropDelegate.h"

#include <QMetaObject>

#include "Workspaces/WorkspaceDragPayload.h"

namespace kelvra {

WorkspaceRowDropDelegate::WorkspaceRowDropDelegate(WorkspaceSidebarDrag& drag, std::string rowID,
                                                   double rowHeight, Resolve resolve, Perform perform)
    : m_drag(&drag), m_rowID(std::move(rowID)), m_rowHeight(rowHeight), m_resolve(std::move(resolve)),
      m_perform(std::move(perform)) {}

WorkspaceRowDropDelegate::Placement WorkspaceRowDropDelegate::placement(double position, double rowHeight) {
    return position < rowHeight * 0.5 ? Placement::before : Placement::after;
}

std::optional<WorkspaceRowDropDelegate::Landing> WorkspaceRowDropDelegate::landing(double position) const {
    const std::optional<Item>& item = m_drag->item();
    if (!item)
        return std::nullopt;
    return m_resolve(*item, placement(position, m_rowHeight));
}

void WorkspaceRowDropDelegate::update(double position) {
    std::optional<Landing> next = landing(position);
    m_drag->setLandingOwner(m_rowID);
    m_drag->setLanding(std::move(next));
}

WorkspaceRowDropDelegate::Proposal WorkspaceRowDropDelegate::updated(double position) {
    update(position);
    return m_drag->landing() ? Proposal::move : Proposal::forbidden;
}

void WorkspaceRowDropDelegate::exited() {
    if (m_drag->landingOwner() != m_rowID)
        return;
    m_drag->setLanding(std::nullopt);
    m_drag->setLandingOwner(std::nullopt);
}

bool WorkspaceRowDropDelegate::perform(double position, const std::optional<std::string>& payload) {
    const std::optional<Landing> fresh = landing(position);
    const std::optional<Item> remembered = m_drag->item();
    m_drag->setLanding(std::nullopt);
    m_drag->setLandingOwner(std::nullopt);
    m_drag->setItem(std::nullopt);
    if (!fresh || !remembered || !payload)
        return false;
    if (WorkspaceDragPayload::decodeItem(*payload) != remembered)
        return false;
    // The drag state is the context: an action still queued when the panel (and its drag state)
    // goes away is dropped with it.
    QMetaObject::invokeMethod(
        m_drag, [act = m_perform, item = *remembered, action = fresh->action] { act(item, action); },
        Qt::QueuedConnection);
    return true;
}

} // namespace kelvra
