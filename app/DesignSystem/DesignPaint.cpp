#include "DesignSystem/DesignPaint.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

namespace kelvra::DesignPaint {

QFont font(double points, QFont::Weight weight, bool monospaced) {
    QFont result = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // Qt point sizes are 1/72 inch at a 96 dpi logical resolution; design points are pixels.
    result.setPointSizeF(points * 0.75);
    result.setWeight(weight);
    return result;
}

QColor neutral(const Theme& theme, double opacity) {
    QColor color = theme.isDark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor hoverFill(const Theme& theme) {
    return neutral(theme, theme.isDark ? 0.08 : 0.07);
}

QColor withOpacity(const Color& color, double opacity) {
    // Opacities driven by a spring pass 1 (or 0) while it overshoots; a colour cannot.
    return color.withOpacity(std::clamp(color.opacity * opacity, 0.0, 1.0)).toQColor();
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

QColor lerp(const QColor& a, const QColor& b, double t) {
    // A spring's `t` overshoots the two ends; each channel stays a channel.
    const auto channel = [t](double from, double to) {
        return static_cast<float>(std::clamp(lerp(from, to, t), 0.0, 1.0));
    };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()), channel(a.alphaF(), b.alphaF()));
}

QLinearGradient vertical(const QRectF& rect, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QLinearGradient vertical(const QRectF& rect, const LinearGradientSpec& spec) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    for (std::size_t i = 0; i < spec.stops.size(); ++i)
        gradient.setColorAt(spec.stops.size() == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(spec.stops.size() - 1),
                            spec.stops[i].toQColor());
    return gradient;
}

void strokeInside(QPainter& painter, const QRectF& rect, double cornerRadius, double lineWidth,
                  const QBrush& brush) {
    const double half = lineWidth / 2;
    const QRectF inset = rect.adjusted(half, half, -half, -half);
    const double radius = std::max(0.0, cornerRadius - half);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, lineWidth));
    painter.drawRoundedRect(inset, radius, radius);
    painter.restore();
}

void scaleAbout(QPainter& painter, const QRectF& rect, double scale) {
    if (scale == 1.0)
        return;
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

} // namespace kelvra::DesignPaint
