#include "SidebarViews/SidebarStatsCardChrome.h"

#include <QPainter>

#include "DesignSystem/DesignPaint.h"

namespace kelvra::SidebarStatsCardChrome {

QColor fill(const Theme& theme) {
    return DesignPaint::neutral(theme, 0.04 * 0.5);
}

void paint(QPainter& painter, const QRectF& card, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill(theme));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    DesignPaint::strokeInside(painter, card, cornerRadius, 1, DesignPaint::vertical(card, theme.rimStroke(0.6)));
    painter.restore();
}

} // namespace kelvra::SidebarStatsCardChrome
