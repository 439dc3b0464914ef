#include "DesignSystem/FlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kelvra {

FlowLayout::FlowLayout(double spacing, double rowSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_rowSpacing(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

FlowArrangement FlowLayout::arrange(double width, const std::vector<QSizeF>& sizes, double spacing,
                                    double rowSpacing) {
    FlowArrangement result;
    result.origins.reserve(sizes.size());
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && width < x + size.width()) {
            y += rowHeight + rowSpacing;
            x = 0;
            rowHeight = 0;
        }
        result.origins.emplace_back(x, y);
        x += size.width() + spacing;
        widest = std::max(widest, x - spacing);
        rowHeight = std::max(rowHeight, size.height());
    }
    result.size = QSizeF(std::isfinite(width) ? width : widest, y + rowHeight);
    return result;
}

std::vector<QSizeF> FlowLayout::idealSizes() const {
    std::vector<QSizeF> sizes;
    sizes.reserve(static_cast<std::size_t>(m_items.size()));
    for (QLayoutItem* item : m_items)
        sizes.emplace_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

QSizeF FlowLayout::sizeThatFits(double proposedWidth) const {
    return arrange(proposedWidth, idealSizes(), m_spacing, m_rowSpacing).size;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize FlowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QSizeF size = sizeThatFits(unbounded);
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const {
    // A flow can always wrap down to its widest child.
    QSize widest;
    for (QLayoutItem* item : m_items)
        widest = widest.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return QSize(widest.width() + margins.left() + margins.right(), heightForWidth(widest.width()));
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const double inner = width - margins.left() - margins.right();
    return static_cast<int>(std::ceil(sizeThatFits(std::max(0.0, inner)).height())) + margins.top() + margins.bottom();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const std::vector<QSizeF> sizes = idealSizes();
    const FlowArrangement arrangement = arrange(inner.width(), sizes, m_spacing, m_rowSpacing);
    for (int i = 0; i < m_items.size(); ++i) {
        const QPointF origin = arrangement.origins[static_cast<std::size_t>(i)];
        const QSizeF& size = sizes[static_cast<std::size_t>(i)];
        m_items[i]->setGeometry(QRect(QPoint(inner.x() + static_cast<int>(std::lround(origin.x())),
                                             inner.y() + static_cast<int>(std::lround(origin.y()))),
                                      size.toSize()));
    }
}

} // namespace kelvra

#include "moc_FlowLayout.cpp"
