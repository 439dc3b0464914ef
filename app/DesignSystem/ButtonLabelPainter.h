#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

#include "DesignSystem/ButtonState.h"

class QPainter;

namespace kelvra {

// Measures and draws a button label (text or symbol) in a font and colour.
namespace ButtonLabelPainter {

QSizeF size(const ButtonLabel& label, const QFont& font);
void paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font, const QColor& color);
// The label as an image (for glows), sized to `rect`.
QImage image(const QRectF& rect, const ButtonLabel& label, const QFont& font, const QColor& color, double dpr);

} // namespace ButtonLabelPainter

} // namespace kelvra
