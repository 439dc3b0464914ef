#include "PaneViews/PaneHeaderIconButton.h"

#include <QPainter>

#include "DesignSystem/ButtonLabelPainter.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

PaneHeaderIconButton::PaneHeaderIconButton(const Theme& theme, const QString& symbol, PaneHeaderGlyph glyph,
                                           QWidget* parent)
    : ButtonBody(IconButtonStyle::gatesHoverOnEnabled, parent), m_style{theme, side}, m_glyph(glyph) {
    setSymbol(symbol);
}

void PaneHeaderIconButton::setTheme(const Theme& theme) {
    if (theme == m_style.theme)
        return;
    m_style.theme = theme;
    update();
}

QFont PaneHeaderIconButton::glyphFont() const {
    return DesignPaint::font(m_glyph.points, m_glyph.weight);
}

QSizeF PaneHeaderIconButton::frameSize() const {
    return m_style.frameSize();
}

void PaneHeaderIconButton::paintButton(QPainter& painter, const QRectF& frame) const {
    paintIcon(painter, frame);
}

void PaneHeaderIconButton::paintIcon(QPainter& painter, const QRectF& frame) const {
    const IconButtonLook look = m_style.look(state());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * look.opacity);
    DesignPaint::scaleAbout(painter, frame, look.scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(frame, IconButtonStyle::cornerRadius, IconButtonStyle::cornerRadius);
    ButtonLabelPainter::paint(painter, frame, label(), glyphFont(), look.glyph);
    painter.restore();
}

} // namespace kelvra

#include "moc_PaneHeaderIconButton.cpp"
