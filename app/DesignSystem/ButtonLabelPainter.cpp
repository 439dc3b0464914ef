#include "DesignSystem/ButtonLabelPainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "DesignSystem/SymbolIcon.h"

namespace kelvra::ButtonLabelPainter {

namespace {

// Symbols sit at the text's cap height plus a little, as glyph icons do beside text.
double symbolSize(const QFont& font) {
    return QFontMetricsF(font).height() * 0.95;
}

} // namespace

QSizeF size(const ButtonLabel& label, const QFont& font) {
    const QFontMetricsF metrics(font);
    if (!label.symbol.isEmpty()) {
        const double side = symbolSize(font);
        return {side, metrics.height()};
    }
    return {metrics.horizontalAdvance(label.text), metrics.height()};
}

void paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font, const QColor& color) {
    if (!label.symbol.isEmpty()) {
        SymbolIcon::paint(painter, rect, label.symbol, symbolSize(font), color);
        return;
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    painter.restore();
}

QImage image(const QRectF& rect, const ButtonLabel& label, const QFont& font, const QColor& color, double dpr) {
    QImage result((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(0, 0), rect.size()), label, font, color);
    return result;
}

} // namespace kelvra::ButtonLabelPainter
