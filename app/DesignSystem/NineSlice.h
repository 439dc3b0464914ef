#pragma once

#include <QImage>
#include <QRect>

class QPainter;

namespace kelvra {

// Draws a square image of 2 × `corner` + 1 points over `target`, which must be at least that
// large: its four corners as they are, its one-point middle row and column stretched along the
// edges and its middle point over the inside (left to the caller when `drawInside` is false).
// The image's pixel ratio must be a whole number, so that every seam falls between pixels.
// Painted faces and shadows that only grow along straight edges are rendered once this way
// rather than at every size.
void drawNineSlice(QPainter& painter, const QRect& target, const QImage& image, int corner, bool drawInside = true);

} // namespace kelvra
