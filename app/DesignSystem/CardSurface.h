#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace kelvra {

// A card's face: a rounded rectangle filled with one colour and outlined by a one-point line
// along its edge. Antialiasing a path the size of a card costs a rasterisation of its whole area
// on every paint, and cards are repainted at every step of a divider drag; here the outline is
// rendered once into a small image whose corners are drawn as they are and whose one-point middle
// row and column are stretched, and the inside is a plain fill. The image is made again only when
// the radius, the colours or the pixel ratio change. Owned by the card that paints it.
class CardSurface final {
public:
    // Paints the card filling `bounds`, as if its rounded rectangle (inset half a point, so that
    // the outline covers the outermost pixels) were filled with `fill` and stroked with `border`.
    void paint(QPainter& painter, const QRect& bounds, double cornerRadius, const QColor& fill,
               const QColor& border);

    // The path-drawn face, which the sliced one reproduces; used where a card is too small to slice.
    static void paintPath(QPainter& painter, const QRect& bounds, double cornerRadius, const QColor& fill,
                          const QColor& border);

private:
    void prepare(double cornerRadius, const QColor& fill, const QColor& border, double devicePixelRatio);

    double m_cornerRadius = -1;
    QColor m_fill;
    QColor m_border;
    double m_devicePixelRatio = 0;
    // The corners' width in points and the face rendered at its smallest size: two corners and
    // a middle row and column one point wide.
    int m_corner = 0;
    QImage m_slices;
};

} // namespace kelvra
