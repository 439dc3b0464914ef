#include "DesignSystem/ShadowCache.h"

#include "DesignSystem/NineSlice.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvra {

namespace {

constexpr qsizetype cacheBytes = 48 * 1024 * 1024;

// Box widths of three passes that together approximate a Gaussian of that sigma.
std::array<int, 3> boxesForGauss(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) /
                                (-4.0 * lower - 4.0));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[static_cast<std::size_t>(i)] = std::max(1, i < m ? lower : upper);
    return sizes;
}

// One sliding-window box pass along rows (stride 1) or columns (stride = line length).
void boxPass(const std::uint8_t* source, std::uint8_t* target, int lines, int length, int lineStride,
             int step, int halfWidth) {
    const int window = 2 * halfWidth + 1;
    for (int line = 0; line < lines; ++line) {
        const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(line) * lineStride;
        std::uint8_t* out = target + static_cast<std::ptrdiff_t>(line) * lineStride;
        int sum = 0;
        for (int i = -halfWidth - 1; i < halfWidth; ++i) {
            if (i >= 0 && i < length)
                sum += in[i * step];
        }
        for (int i = 0; i < length; ++i) {
            const int add = i + halfWidth, drop = i - halfWidth - 1;
            if (add < length)
                sum += in[add * step];
            if (drop >= 0)
                sum -= in[drop * step];
            out[i * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
        }
    }
}

QString colorKey(const QColor& color) {
    return QString::number(color.rgba64().toArgb32(), 16);
}

} // namespace

ShadowCache& ShadowCache::instance() {
    static ShadowCache cache;
    return cache;
}

ShadowCache::ShadowCache() : m_cache(cacheBytes) {}

int ShadowCache::reach(double radius) {
    return radius <= 0 ? 0 : static_cast<int>(std::ceil(radius * 1.5)) + 1;
}

void ShadowCache::blurAlpha(QImage& alpha, double radius) {
    if (radius <= 0 || alpha.isNull())
        return;
    Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
    const int width = alpha.width(), height = alpha.height();
    const int stride = static_cast<int>(alpha.bytesPerLine());
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    std::uint8_t* bits = alpha.bits();
    for (int box : boxesForGauss(radius / 2.0)) {
        const int half = (box - 1) / 2;
        if (half == 0)
            continue;
        boxPass(bits, scratch.data(), height, width, stride, 1, half);
        boxPass(scratch.data(), bits, width, height, 1, stride, half);
    }
}

QImage ShadowCache::tinted(const QImage& alpha, const QColor& color) const {
    QImage result(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(color);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    return result;
}

QImage ShadowCache::roundedRectShadow(const QSizeF& size, double cornerRadius, double blurRadius,
                                      const QColor& color, double devicePixelRatio) {
    return blurredRoundedRect(size, cornerRadius, blurRadius, color, devicePixelRatio,
                              reach(blurRadius * devicePixelRatio));
}

QImage ShadowCache::blurredRoundedRect(const QSizeF& size, double cornerRadius, double blurRadius, const QColor& color,
                                       double devicePixelRatio, int pad) {
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    const QString key = QStringLiteral("rr:%1x%2:%3:%4:%5:%6:%7")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(cornerRadius * devicePixelRatio, 0, 'f', 2)
                            .arg(blurRadius * devicePixelRatio, 0, 'f', 2)
                            .arg(colorKey(color))
                            .arg(devicePixelRatio)
                            .arg(pad);
    if (const QImage* cached = m_cache.object(key))
        return *cached;
    QImage alpha(pixels + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const double r = cornerRadius * devicePixelRatio;
        painter.drawRoundedRect(QRectF(pad, pad, pixels.width(), pixels.height()), r, r);
    }
    blurAlpha(alpha, blurRadius * devicePixelRatio);
    QImage result = tinted(alpha, color);
    result.setDevicePixelRatio(devicePixelRatio);
    m_cache.insert(key, new QImage(result), static_cast<qsizetype>(result.sizeInBytes()));
    return result;
}

void ShadowCache::drawRoundedRect(QPainter& painter, const QRectF& shape, double cornerRadius,
                                  const ShadowSpec& shadow) {
    if (shadow.color.alpha() == 0 || shape.isEmpty())
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF placed = shape.translated(shadow.offset);
    // A shape on whole points is blurred once at the smallest size whose middle row and column
    // lie beyond the corners' reach, and stretched: resizing it blurs nothing again.
    const int pad = static_cast<int>(std::ceil(reach(shadow.blurRadius * dpr) / dpr)); // points
    const int corner = static_cast<int>(std::ceil(std::max(cornerRadius, 0.0))) + pad;
    const QRect whole = placed.toRect();
    if (QRectF(whole) == placed && dpr == std::floor(dpr) && whole.width() > 2 * corner &&
        whole.height() > 2 * corner) {
        const int side = 2 * corner + 1;
        const QImage slices = blurredRoundedRect(QSizeF(side, side), cornerRadius, shadow.blurRadius, shadow.color,
                                                 dpr, pad * static_cast<int>(dpr));
        // The middle lies wholly inside the shape beyond the blur's reach: the plain colour.
        drawNineSlice(painter, whole.adjusted(-pad, -pad, pad, pad), slices, corner + pad, false);
        painter.fillRect(whole.adjusted(corner, corner, -corner, -corner), shadow.color);
        return;
    }
    const QImage image = roundedRectShadow(shape.size(), cornerRadius, shadow.blurRadius, shadow.color, dpr);
    const double reachPoints = reach(shadow.blurRadius * dpr) / dpr;
    painter.drawImage(placed.topLeft() - QPointF(reachPoints, reachPoints), image);
}

void ShadowCache::drawImageGlow(QPainter& painter, const QImage& image, const QPointF& topLeft,
                                const QString& key, const ShadowSpec& shadow) {
    if (shadow.color.alpha() == 0 || image.isNull())
        return;
    const double dpr = image.devicePixelRatio();
    const QString fullKey = QStringLiteral("img:%1:%2:%3").arg(key).arg(shadow.blurRadius).arg(colorKey(shadow.color));
    const int pad = reach(shadow.blurRadius * dpr);
    QImage glow;
    if (const QImage* cached = m_cache.object(fullKey)) {
        glow = *cached;
    } else {
        QImage alpha(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter p(&alpha);
            QImage source = image;
            source.setDevicePixelRatio(1.0);
            p.drawImage(pad, pad, source);
        }
        blurAlpha(alpha, shadow.blurRadius * dpr);
        glow = tinted(alpha, shadow.color);
        glow.setDevicePixelRatio(dpr);
        m_cache.insert(fullKey, new QImage(glow), static_cast<qsizetype>(glow.sizeInBytes()));
    }
    painter.drawImage(topLeft + shadow.offset - QPointF(pad / dpr, pad / dpr), glow);
}

} // namespace kelvra
