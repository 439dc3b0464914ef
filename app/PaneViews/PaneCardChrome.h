#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include "Theme/Theme.h"

class QPainter;

namespace kelvra {

// What a pane card's frame lays over the whole card, apart from the focus ring: the background
// over the corners outside the card's rounded shape, the dimming faces and the rim, a one-point
// line shaded from the top of the card to its bottom. Drawn as paths, these are a path
// subtraction, antialiased fills and a gradient stroke of the card's outline at every repaint.
// The rim shades along the height only, so the layers are rendered once per height into a column
// of two corners and a one-point middle, which is drawn as it is down the sides and stretched
// along the top and bottom; the inside is a plain fill. The column is made again only when the
// height, the radius, the look or the pixel ratio change. Owned by the frame that paints it.
class PaneCardChrome final {
public:
    struct Look final {
        QColor corners;
        // Laid over the card's rounded shape in turn; transparent for none.
        QColor inactiveDimming;
        QColor dragDimming;
        // Top to bottom.
        LinearGradientSpec rim;
        bool operator==(const Look&) const = default;
    };

    // Paints the layers over a card filling `bounds`.
    void paint(QPainter& painter, const QRect& bounds, double cornerRadius, const Look& look);

    // The path-drawn layers, which the column reproduces; used where a card is too small to slice.
    static void paintPath(QPainter& painter, const QRect& bounds, double cornerRadius, const Look& look);

private:
    void prepare(int height, double cornerRadius, const Look& look, double devicePixelRatio);

    int m_height = -1;
    double m_cornerRadius = -1;
    Look m_look;
    double m_devicePixelRatio = 0;
    // The corners' size in points, the column and the colour of its inside.
    int m_corner = 0;
    QImage m_column;
    QColor m_inside;
};

} // namespace kelvra
