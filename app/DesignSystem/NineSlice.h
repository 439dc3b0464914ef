#pragma once

#include <QImage>
#include <QRect>

class QPainter;

namespace kelvra {

// Draws an image over `target`, which must be at least as large as its four corners: the corners,
// squares of `corner` points, as they are, the middle rows and columns between them stretched
// along the edges and the middle over the inside (left to the caller when `drawInside` is false).
// The image's pixel ratio must be a whole number, so that every seam falls between pixels.
// Painted faces and shadows that only grow along straight edges are rendered once this way
// rather than at every size: as a square of 2 × `corner` + 1 points, or as tall as the target
// where the picture shades from top to bottom, in which case the edges' middle is drawn as it is.
void drawNineSlice(QPainter& painter, const QRect& target, const QImage& image, int corner, bool drawInside = true);

} // namespace kelvra
