#include "DesignSystem/PrimaryButtonStyle.h"

#include <QPainter>

#include "DesignSystem/ButtonLabelPainter.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

PrimaryButtonLook PrimaryButtonStyle::look(const ButtonState& state) const {
    const double h = state.hover;
    PrimaryButtonLook look;
    look.text = tint.luminanceContrastingText().toQColor();
    look.gradientTop = tint.mixed(Color::white(), lerp(0.12, 0.22, h)).toQColor();
    look.gradientBottom = tint.mixed(Color::black(), 0.10).toQColor();
    look.border = QColor::fromRgbF(1, 1, 1, 0.25f);
    look.shadow = {withOpacity(tint, lerp(0.35, 0.55, h)), lerp(8, 14, h), QPointF(0, 3)};
    look.scale = lerp(lerp(1.0, 1.03, h), 0.96, state.press);
    look.opacity = state.enabled ? 1.0 : 0.45;
    return look;
}

QSizeF PrimaryButtonStyle::frameSize(const ButtonLabel& label) const {
    const QSizeF content = ButtonLabelPainter::size(label, font(fontPoints, QFont::DemiBold));
    return {content.width() + 2 * paddingX, content.height() + 2 * paddingY};
}

void PrimaryButtonStyle::paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label,
                               const ButtonState& state) const {
    const PrimaryButtonLook l = look(state);
    const double radius = frame.height() / 2;
    painter.save();
    painter.setOpacity(painter.opacity() * l.opacity);
    scaleAbout(painter, frame, l.scale);
    ShadowCache::instance().drawRoundedRect(painter, frame, radius, l.shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(vertical(frame, l.gradientTop, l.gradientBottom));
    painter.drawRoundedRect(frame, radius, radius);
    strokeInside(painter, frame, radius, 0.5, l.border);
    ButtonLabelPainter::paint(painter, frame.adjusted(paddingX, paddingY, -paddingX, -paddingY), label,
                              font(fontPoints, QFont::DemiBold), l.text);
    painter.restore();
}

} // namespace kelvra
