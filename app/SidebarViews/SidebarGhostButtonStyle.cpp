#include "SidebarViews/SidebarGhostButtonStyle.h"

#include <QPainter>

#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra {

void SidebarGhostButtonStyle::paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label,
                                    const ButtonState& state) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sidebarInk(theme, fillOpacity(state)));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    SymbolIcon::paint(painter, frame, label.symbol, symbolPoints, sidebarInk(theme, symbolOpacity(state)));
    painter.restore();
}

} // namespace kelvra
