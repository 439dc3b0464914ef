#include "DesignSystem/KeyCap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

KeyCap::KeyCap(QString text, Theme theme, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_theme(std::move(theme)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF KeyCap::frameSize(const QString& text) {
    const QFontMetricsF metrics(DesignPaint::font(fontPoints, QFont::DemiBold, true));
    return {metrics.horizontalAdvance(text) + 2 * paddingX, metrics.height() + 2 * paddingY};
}

void KeyCap::paint(QPainter& painter, const QRectF& frame, const QString& text, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hoverFill(theme));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    strokeInside(painter, frame, cornerRadius, 0.5, neutral(theme, 0.12));
    painter.setFont(DesignPaint::font(fontPoints, QFont::DemiBold, true));
    painter.setPen(withOpacity(theme.foreground, 0.35));
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize KeyCap::sizeHint() const {
    const QSizeF size = frameSize(m_text);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_text, m_theme);
}

} // namespace kelvra

#include "moc_KeyCap.cpp"
