#include "SidebarViews/DropLine.h"

#include <QPainter>

#include <cmath>

#include "SidebarViews/SidebarInk.h"

namespace kelvra {

DropLine::DropLine(Theme theme, QWidget* parent) : QWidget(parent), m_theme(std::move(theme)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropLine::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

QRectF DropLine::lineRect(const QRectF& row, Edge edge) {
    const double top = edge == Edge::top ? row.top() - offset : row.bottom() - thickness + offset;
    return {row.left() + inset, top, std::max(0.0, row.width() - 2 * inset), thickness};
}

void DropLine::place(const QRectF& row, Edge edge) {
    m_edge = edge;
    m_line = lineRect(row, edge);
    // Whole pixels around the capsule; it is drawn at its exact place inside them.
    const QRect box = m_line.toAlignedRect();
    setGeometry(box);
    m_line.translate(-box.topLeft());
    raise();
    update();
}

void DropLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sidebarInk(m_theme, 0.9));
    painter.drawRoundedRect(m_line, thickness / 2, thickness / 2);
}

} // namespace kelvra
