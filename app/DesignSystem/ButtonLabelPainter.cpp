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

// Between the symbol and the text of a label that has both.
constexpr double kSymbolSpacing = 6;

} // namespace

QSizeF size(const ButtonLabel& label, const QFont& font) {
    const QFontMetricsF metrics(font);
    double width = label.text.isEmpty() ? 0 : metrics.horizontalAdvance(label.text);
    if (!label.symbol.isEmpty())
        width += symbolSize(font) + (label.text.isEmpty() ? 0 : kSymbolSpacing);
    return {width, metrics.height()};
}

void paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font, const QColor& color) {
    if (label.text.isEmpty()) {
        SymbolIcon::paint(painter, rect, label.symbol, symbolSize(font), color);
        return;
    }
    // A symbol leads the text, the pair centred together.
    const QSizeF whole = size(label, font);
    QRectF textRect(rect.center().x() - whole.width() / 2, rect.top(), whole.width(), rect.height());
    if (!label.symbol.isEmpty()) {
        const double side = symbolSize(font);
        SymbolIcon::paint(painter, QRectF(textRect.left(), rect.center().y() - side / 2, side, side), label.symbol, side,
                          color);
        textRect.setLeft(textRect.left() + side + kSymbolSpacing);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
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
