#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace kelvra {

// A soft shadow or glow: colour (with its opacity), blur radius in points and offset.
struct ShadowSpec final {
    QColor color;
    double blurRadius = 0;
    QPointF offset;
};

// Blurred shapes for shadows and halos. Qt's drop-shadow effect re-blurs on every paint and
// reaches only one shadow per widget; panels here need two, so the alpha mask of each shape is
// blurred once per size, corner radius, blur and colour and kept in a process-wide cache that
// only the GUI thread touches.
class ShadowCache final {
public:
    static ShadowCache& instance();

    // Draws the shadow of a rounded rectangle (a circle when the radius is half its side). One on
    // whole points is blurred once per radius, blur and colour, whatever its size.
    void drawRoundedRect(QPainter& painter, const QRectF& shape, double cornerRadius, const ShadowSpec& shadow);
    // Draws a blurred copy of an image's alpha, tinted with the shadow colour, at `topLeft`.
    // `key` names the image's content so the blur is reused.
    void drawImageGlow(QPainter& painter, const QImage& image, const QPointF& topLeft, const QString& key,
                       const ShadowSpec& shadow);

    // The blurred, tinted rounded rectangle, padded by the blur's reach on every side.
    QImage roundedRectShadow(const QSizeF& size, double cornerRadius, double blurRadius, const QColor& color,
                             double devicePixelRatio);

    // Blurs an 8-bit alpha image in place with three box passes (close to a Gaussian of
    // sigma = radius / 2, the way shadow radii are specified). Radius in pixels.
    static void blurAlpha(QImage& alpha, double radius);
    // How far a blur of that radius reaches beyond the shape, in pixels.
    static int reach(double radius);

    int cachedCount() const { return m_cache.count(); }
    void clear() { m_cache.clear(); }

private:
    ShadowCache();
    QImage tinted(const QImage& alpha, const QColor& color) const;
    // The shape padded by `pad` pixels on every side.
    QImage blurredRoundedRect(const QSizeF& size, double cornerRadius, double blurRadius, const QColor& color,
                              double devicePixelRatio, int pad);

    QCache<QString, QImage> m_cache;
};

} // namespace kelvra
