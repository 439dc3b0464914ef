#include "DesignSystem/MiniGridThumbnail.h"

#include <QPainter>
#include <cmath>

#include "Presets/PresetLaunchPlan.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

MiniGridThumbnail::MiniGridThumbnail(PaneTypes paneTypes, Theme theme, std::optional<Color> cellTint, double width,
                                     double height, QWidget* parent)
    : QWidget(parent), m_paneTypes(std::move(paneTypes)), m_theme(std::move(theme)), m_cellTint(cellTint),
      m_width(width), m_height(height) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::vector<MiniGridThumbnail::Cell> MiniGridThumbnail::cells(const PaneTypes& paneTypes, const Theme& theme,
                                                              const std::optional<Color>& cellTint, double width,
                                                              double height) {
    const GridDims dims = PresetLaunchPlan::gridDims(static_cast<int>(paneTypes.size()));
    const int columns = std::max(dims.columns, 1), rows = std::max(dims.rows, 1);
    const double cellWidth = (width - (columns - 1) * gap) / columns;
    const double cellHeight = (height - (rows - 1) * gap) / rows;
    const QColor emptyFill =
        cellTint ? withOpacity(*cellTint, 0.8) : withOpacity(theme.foreground, 0.55 * 0.8);
    std::vector<Cell> result;
    result.reserve(static_cast<std::size_t>(columns * rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * columns + column);
            Cell cell{QRectF(column * (cellWidth + gap), row * (cellHeight + gap), cellWidth, cellHeight), {}};
            if (index < paneTypes.size())
                cell.fill = paneTypes[index] ? withOpacity(accentColor(*paneTypes[index]), 0.85) : emptyFill;
            result.push_back(cell);
        }
    }
    return result;
}

void MiniGridThumbnail::paint(QPainter& painter, const QPointF& origin, const std::vector<Cell>& cells) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Cell& cell : cells) {
        if (!cell.fill)
            continue;
        painter.setBrush(*cell.fill);
        painter.drawRoundedRect(cell.rect.translated(origin), cornerRadius, cornerRadius);
    }
    painter.restore();
}

QSize MiniGridThumbnail::sizeHint() const {
    return {static_cast<int>(std::ceil(m_width)), static_cast<int>(std::ceil(m_height))};
}

void MiniGridThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), cells(m_paneTypes, m_theme, m_cellTint, m_width, m_height));
}

} // namespace kelvra

#include "moc_MiniGridThumbnail.cpp"
