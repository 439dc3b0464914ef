#include "DesignSystem/IconButtonStyle.h"

#include <QPainter>

#include "DesignSystem/ButtonLabelPainter.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

IconButtonLook IconButtonStyle::look(const ButtonState& state) const {
    const double h = state.enabled ? state.hover : 0.0;
    IconButtonLook look;
    look.glyph = withOpacity(theme.foreground, lerp(0.55, 1.0, h));
    QColor clear = hoverFill(theme);
    clear.setAlphaF(0);
    look.fill = lerp(clear, hoverFill(theme), h);
    look.scale = lerp(1.0, 0.9, state.press);
    look.opacity = state.enabled ? 1.0 : 0.35;
    return look;
}

void IconButtonStyle::paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label,
                            const ButtonState& state) const {
    const IconButtonLook l = look(state);
    painter.save();
    painter.setOpacity(painter.opacity() * l.opacity);
    scaleAbout(painter, frame, l.scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    ButtonLabelPainter::paint(painter, frame, label, font(fontPoints, QFont::Medium), l.glyph);
    painter.restore();
}

} // namespace kelvra
