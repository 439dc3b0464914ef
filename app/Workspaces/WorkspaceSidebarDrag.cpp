#include "Workspaces/WorkspaceSidebarDrag.h"

#include <QMimeData>

#include "Workspaces/WorkspaceDragPayload.h"

namespace kelvra {

WorkspaceSidebarDrag::WorkspaceSidebarDrag(QObject* parent) : QObject(parent) {}

std::unique_ptr<QMimeData> WorkspaceSidebarDrag::start(const Item& dragged) {
    setItem(dragged);
    auto content = std::make_unique<QMimeData>();
    content->setText(QString::fromStdString(WorkspaceDragPayload::encode(dragged)));
    return content;
}

void WorkspaceSidebarDrag::setItem(std::optional<Item> dragged) {
    if (dragged == m_item)
        return;
    m_item = dragged;
    emit itemChanged();
}

void WorkspaceSidebarDrag::setLanding(std::optional<Landing> next) {
    if (next == m_landing)
        return;
    m_landing = std::move(next);
    emit landingChanged();
}

std::optional<WorkspaceSidebarDrag::Landing::Indicator>
WorkspaceSidebarDrag::indicator(std::string_view rowID) const {
    if (m_landing && m_landing->rowID == rowID)
        return m_landing->indicator;
    return std::nullopt;
}

} // namespace kelvra

#include "moc_WorkspaceSidebarDrag.cpp"
