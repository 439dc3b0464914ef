#include "DesignSystem/GhostButtonStyle.h"

#include <QPainter>

#include "DesignSystem/ButtonLabelPainter.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

GhostButtonLook GhostButtonStyle::look(const ButtonState& state) const {
    const double h = state.hover;
    GhostButtonLook look;
    look.text = tint ? withOpacity(*tint, 1.0) : withOpacity(theme.foreground, lerp(0.55, 1.0, h));
    look.fill = lerp(neutral(theme, 0.04 * 0.6), hoverFill(theme), h);
    look.border = neutral(theme, 0.12);
    look.scale = lerp(1.0, 0.96, state.press);
    look.opacity = state.enabled ? 1.0 : 0.4;
    return look;
}

QSizeF GhostButtonStyle::frameSize(const ButtonLabel& label) const {
    const QSizeF content = ButtonLabelPainter::size(label, font(fontPoints, QFont::Medium));
    return {content.width() + 2 * paddingX, content.height() + 2 * paddingY};
}

void GhostButtonStyle::paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label,
                             const ButtonState& state) const {
    const GhostButtonLook l = look(state);
    const double radius = frame.height() / 2;
    painter.save();
    painter.setOpacity(painter.opacity() * l.opacity);
    scaleAbout(painter, frame, l.scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill);
    painter.drawRoundedRect(frame, radius, radius);
    strokeInside(painter, frame, radius, 1.0, l.border);
    ButtonLabelPainter::paint(painter, frame.adjusted(paddingX, paddingY, -paddingX, -paddingY), label,
                              font(fontPoints, QFont::Medium), l.text);
    painter.restore();
}

} // namespace kelvra
