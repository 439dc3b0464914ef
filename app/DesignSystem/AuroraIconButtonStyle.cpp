#include "DesignSystem/AuroraIconButtonStyle.h"

#include <QPainter>
#include <cmath>

#include "DesignSystem/ButtonLabelPainter.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

// A value of the three levels (active / hovered / rest) blended by the animated amounts.
double level(double active, double hovered, double rest, double a, double h) {
    return a * active + (1 - a) * lerp(rest, hovered, h);
}

} // namespace

AuroraIconButtonLook AuroraIconButtonStyle::look(const ButtonState& state) const {
    const double a = state.active;
    const double h = state.enabled ? state.hover : 0.0;
    AuroraIconButtonLook look;
    const QColor activeGlyph = tint.mixed(theme.foreground, 0.2).toQColor();
    const QColor hoverGlyph = tint.toQColor();
    const QColor restGlyph = withOpacity(theme.foreground, 0.55);
    look.glyph = DesignPaint::lerp(DesignPaint::lerp(restGlyph, hoverGlyph, h), activeGlyph, a);
    look.glyphGlow = {withOpacity(tint, level(0.55, 0.35, 0, a, h)), 4, QPointF(0, 0)};
    look.halo = withOpacity(tint, level(0.38, 0.26, 0, a, h));
    look.haloScale = level(1, 1, 0.35, a, h);
    look.plateTop = withOpacity(tint, level(0.22, 0.14, 0, a, h));
    look.plateBottom = withOpacity(tint, level(0.08, 0.04, 0, a, h));
    const double d = level(0.85, 0.45, 0, a, h);
    look.borderStart = withOpacity(tint, d * 0.75);
    look.borderEnd = withOpacity(tint, d * 0.25);
    look.outerShadow = {withOpacity(tint, level(0.35, 0.3, 0, a, h)), 7, QPointF(0, 1)};
    look.scale = lerp(lerp(1.0, 1.06, h), 0.9, state.press);
    look.opacity = state.enabled ? 1.0 : 0.35;
    return look;
}

void AuroraIconButtonStyle::paint(QPainter& painter, const QRectF& frame, const ButtonLabel& label,
                                  const ButtonState& state) const {
    const AuroraIconButtonLook l = look(state);
    auto& shadows = ShadowCache::instance();
    painter.save();
    painter.setOpacity(painter.opacity() * l.opacity);
    scaleAbout(painter, frame, l.scale);

    // The tinted outer shadow reads as a glow under the translucent plate.
    shadows.drawRoundedRect(painter, frame, cornerRadius, l.outerShadow);

    painter.setPen(Qt::NoPen);
    painter.setBrush(vertical(frame, l.plateTop, l.plateBottom));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);

    if (l.halo.alpha() > 0) {
        const double diameter = haloDiameter() * l.haloScale;
        const QRectF halo(frame.center().x() - diameter / 2, frame.center().y() - diameter / 2, diameter, diameter);
        shadows.drawRoundedRect(painter, halo, diameter / 2, {l.halo, haloBlur, QPointF(0, 0)});
    }

    const QFont glyphFont = font(iconSize, QFont::Medium);
    if (l.glyphGlow.color.alpha() > 0) {
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage glyph = ButtonLabelPainter::image(frame, label, glyphFont, Qt::black, dpr);
        const QString key = QStringLiteral("aurora:%1:%2:%3x%4:%5")
                                .arg(label.symbol, label.text)
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(iconSize);
        shadows.drawImageGlow(painter, glyph, frame.topLeft(), key, l.glyphGlow);
    }
    ButtonLabelPainter::paint(painter, frame, label, glyphFont, l.glyph);

    QLinearGradient rim(frame.topLeft(), frame.bottomRight());
    rim.setColorAt(0, l.borderStart);
    rim.setColorAt(1, l.borderEnd);
    strokeInside(painter, frame, cornerRadius, 1.0, rim);
    painter.restore();
}

AuroraIconButtonBody::AuroraIconButtonBody(AuroraIconButtonStyle style, const QString& symbolName, QWidget* parent)
    : ButtonBody(true, parent), m_style(std::move(style)), m_active(DS::hover(), m_style.isActive ? 1 : 0, this) {
    setSymbol(symbolName);
    connect(&m_active, &SpringValue::changed, this, qOverload<>(&QWidget::update));
}

void AuroraIconButtonBody::setStyle(AuroraIconButtonStyle style) {
    m_style = std::move(style);
    m_active.setTarget(m_style.isActive ? 1 : 0);
    updateGeometry();
    update();
}

void AuroraIconButtonBody::finishAnimations() {
    ButtonBody::finishAnimations();
    m_active.snapTo(m_active.target());
}

int AuroraIconButtonBody::bleed() const {
    // The blurred halo outgrows the frame; the outer shadow reaches 7 below.
    const double haloReach =
        m_style.haloDiameter() / 2 + ShadowCache::reach(AuroraIconButtonStyle::haloBlur) - (m_style.size - 2) / 2;
    const double shadowReach = ShadowCache::reach(7) + 1;
    return static_cast<int>(std::ceil(std::max(haloReach, shadowReach)));
}

void AuroraIconButtonBody::paintButton(QPainter& painter, const QRectF& frame) const {
    ButtonState s = state();
    s.active = m_active.value();
    m_style.paint(painter, frame, label(), s);
}

} // namespace kelvra

#include "moc_AuroraIconButtonStyle.cpp"
