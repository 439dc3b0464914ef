#include "SidebarViews/WorkspaceDragPreview.h"

#include <QPainter>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra::WorkspaceDragPreview {

QPixmap render(const QString& title, const QString& systemImage, const Theme& theme, double devicePixelRatio) {
    const QFont font = DesignPaint::font(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    constexpr double padding = 10;
    constexpr double symbolSide = 12;
    constexpr double gap = 6;
    const double width = std::min(maxWidth, padding + symbolSide + gap + metrics.horizontalAdvance(title) + padding);
    QPixmap pixmap(QSize(int(std::ceil(width * devicePixelRatio)), int(std::ceil(height * devicePixelRatio))));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(0, 0, width, height);
    const double level = theme.isDark ? 0.16 : 0.96;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(float(level), float(level), float(level)));
    painter.drawRoundedRect(plate, 8, 8);
    DesignPaint::strokeInside(painter, plate, 8, 1, sidebarInk(theme, 0.12));
    SymbolIcon::paint(painter, QRectF(padding, 0, symbolSide, height), systemImage, 10.5, sidebarInk(theme, 0.55));
    painter.setFont(font);
    painter.setPen(sidebarInk(theme, 0.95));
    const QRectF text(padding + symbolSide + gap, 0, width - 2 * padding - symbolSide - gap, height);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(title, Qt::ElideRight, text.width()));
    return pixmap;
}

} // namespace kelvra::WorkspaceDragPreview
