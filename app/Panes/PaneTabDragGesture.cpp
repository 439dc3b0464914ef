#include "Panes/PaneTabDragGesture.h"

#include <QLineF>

#include "Panes/PaneTabStripGeometry.h"

#include <algorithm>

namespace kelvra {

void PaneTabDragGesture::press(const Uuid& id, int index, QPointF rowPoint) {
    m_pressed = true;
    m_id = id;
    m_index = index;
    m_start = rowPoint;
    m_reorder.reset();
}

bool PaneTabDragGesture::move(QPointF rowPoint, double tabWidth, int count) {
    if (!m_pressed)
        return false;
    if (!m_reorder && QLineF(m_start, rowPoint).length() < minimumDistance)
        return false;
    const PaneTabReorder next = valueAt(rowPoint, tabWidth, count);
    if (m_reorder == next)
        return false;
    m_reorder = next;
    return true;
}

std::optional<PaneTabReorder> PaneTabDragGesture::release(QPointF rowPoint, double tabWidth, int count) {
    if (!m_pressed)
        return std::nullopt;
    move(rowPoint, tabWidth, count);
    std::optional<PaneTabReorder> finished = std::move(m_reorder);
    cancel();
    return finished;
}

void PaneTabDragGesture::cancel() {
    m_pressed = false;
    m_reorder.reset();
}

PaneTabReorder PaneTabDragGesture::valueAt(QPointF rowPoint, double tabWidth, int count) const {
    // The divisor never drops below the narrowest tab, so a destination always exists.
    const double width = std::max(tabWidth, PaneTabStripGeometry::minTabWidth);
    return {m_id, m_index, rowPoint.x() - m_start.x(), width, count};
}

} // namespace kelvra
