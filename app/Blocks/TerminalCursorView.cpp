#include "Blocks/TerminalCursorView.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace kelvra {

TerminalCursorView::TerminalCursorView(std::shared_ptr<Scheduler> scheduler) : m_blink(std::move(scheduler)) {}

TerminalCursorView::Mark TerminalCursorView::cursorMark(TerminalCursorAppearance::Shape shape, bool focused,
                                                        TerminalCellMetrics::CellSize cell, const Color& color) {
    using Shape = TerminalCursorAppearance::Shape;
    const QRectF full(0, 0, cell.width, cell.height);
    const Color soft = color.withOpacity(color.opacity * 0.7);
    if (!focused || shape == Shape::hollow)
        return {full, soft, true};
    switch (shape) {
    case Shape::block:
        return {full, soft, false};
    case Shape::bar:
        return {QRectF(0, 0, std::min(cell.width, 2.0), cell.height), color, false};
    case Shape::underline: {
        const double h = std::min(cell.height, 2.0);
        return {QRectF(0, cell.height - h, cell.width, h), color, false};
    }
    case Shape::hollow:
        break;
    }
    return {full, soft, true};
}

void TerminalCursorView::update(const std::optional<TerminalGridFrame::Cursor>& cursor, bool focused) {
    std::optional<BlinkIdentity> identity;
    if (cursor)
        identity = BlinkIdentity{*cursor, focused};
    if (identity == m_identity)
        return;
    m_identity = identity;
    restart();
}

void TerminalCursorView::restart() {
    m_blink.cancel();
    const bool flipped = !m_blinkOn;
    m_blinkOn = true;
    if (flipped && onChange)
        onChange();
    if (!m_identity || !m_identity->focused || !m_identity->cursor.appearance.blinking)
        return;
    m_blink.start(blinkInterval, [this] { tick(); });
}

void TerminalCursorView::tick() {
    m_blinkOn = !m_blinkOn;
    m_blink.start(blinkInterval, [this] { tick(); });
    if (onChange)
        onChange();
}

void TerminalCursorView::paint(QPainter& painter, QPointF cellOrigin, TerminalCellMetrics::CellSize cell,
                               const Color& color) const {
    if (!m_blinkOn || !m_identity)
        return;
    const Mark mark = cursorMark(m_identity->cursor.appearance.shape, m_identity->focused, cell, color);
    const QRectF rect = mark.rect.translated(cellOrigin);
    if (mark.outline) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(mark.color.toQColor(), 1));
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5)); // inside the cell
        painter.restore();
    } else {
        painter.fillRect(rect, mark.color.toQColor());
    }
}

} // namespace kelvra
