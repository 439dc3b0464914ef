#include "Theme/GhostButtonStyle.h"

#include <QPainter>

#include "Theme/ButtonLabelPainter.h"
#include "Theme/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

GhostButtonLook GhostButtonStyle::look(const ButtonState& state) const {
    const double h = state.hover;
    GhostButtonLook look;
    look.text = withOpacity(theme.foreground, lerp(0.55, 1.0, h));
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

GhostButtonBody::GhostButtonBody(GhostButtonStyle style, const QString& text, QWidget* parent)
    : ButtonBody(false, parent), m_style(std::move(style)) {
    setText(text);
}

void GhostButtonBody::setStyle(GhostButtonStyle style) {
    m_style = std::move(style);
    update();
}

void GhostButtonBody::paintButton(QPainter& painter, const QRectF& frame) const {
    m_style.paint(painter, frame, label(), state());
}

} // namespace kelvra
