#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>

#include "Theme/Color.h"
#include "Theme/Theme.h"

class QPainter;

namespace kelvra {

// Small drawing vocabulary shared by the controls: fonts in design points, the neutral overlay
// colours and the shapes. Design points are logical pixels (1 point = 1 device-independent
// pixel), as the controls' sizes are specified.
namespace DesignPaint {

QFont font(double points, QFont::Weight weight, bool monospaced = false);

// White in a dark theme, black in a light one, at `opacity`.
QColor neutral(const Theme& theme, double opacity);
// The hover fill of controls: white 0.08 in a dark theme, black 0.07 in a light one.
QColor hoverFill(const Theme& theme);
QColor withOpacity(const Color& color, double opacity);
QColor lerp(const QColor& a, const QColor& b, double t);
double lerp(double a, double b, double t);

// A top-to-bottom gradient across `rect`.
QLinearGradient vertical(const QRectF& rect, const QColor& top, const QColor& bottom);
// A theme's gradient (rim, backdrop) top to bottom across `rect`, its stops evenly spaced.
QLinearGradient vertical(const QRectF& rect, const LinearGradientSpec& spec);
// A border `lineWidth` wide drawn inside the rounded rectangle's edge.
void strokeInside(QPainter& painter, const QRectF& rect, double cornerRadius, double lineWidth, const QBrush& brush);
// Scales the painter about the centre of `rect`.
void scaleAbout(QPainter& painter, const QRectF& rect, double scale);

} // namespace DesignPaint

} // namespace kelvra
