#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

namespace kelvra {

// One symbol icon drawn over and over (a card's header, the drag tag): rendered again only when
// the symbol, its size, its colour or the device's pixel ratio changes, since rendering the SVG
// costs far more than drawing the image.
class CachedSymbol final {
public:
    // Draws the symbol centred in `rect`, like SymbolIcon::paint.
    void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, double pointSize,
               const QColor& color);

private:
    QString m_name;
    double m_pointSize = 0;
    QColor m_color;
    double m_devicePixelRatio = 0;
    QImage m_image;
};

} // namespace kelvra
