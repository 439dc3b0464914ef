#include "DesignSystem/FilmGrain.h"

#include <QDir>
#include <QPainter>
#include <algorithm>

#include "DesignSystem/KelvraResources.h"

namespace kelvra {

namespace {

// At the amounts callers pass (a few hundredths) the grain must stay a texture, not a pattern.
constexpr double grainGain = 4.0;

} // namespace

std::optional<QImage> GrainShader::loadTile(const std::optional<QString>& bundleFolder) {
    if (!bundleFolder)
        return std::nullopt;
    const QImage grey =
        QImage(QDir(*bundleFolder).filePath(QString::fromLatin1(tileName))).convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    // Mid-grey noise becomes translucent white above the middle and translucent black below it,
    // so grain is plain source-over blending (the fast path) rather than a soft-light pass.
    QImage tile(grey.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int offset = in[x] - 128;
            const int alpha = std::min(255, std::abs(offset) * 2);
            const int level = offset > 0 ? alpha : 0;
            out[x] = qRgba(level, level, level, alpha);
        }
    }
    return tile;
}

const std::optional<QImage>& GrainShader::shaderBundle() {
    static const std::optional<QImage> tile = loadTile(KelvraResources::bundle());
    return tile;
}

void filmGrain(QPainter& painter, const QRectF& rect, double amount) {
    filmGrain(painter, rect, amount, GrainShader::shaderBundle());
}

void filmGrain(QPainter& painter, const QRectF& rect, double amount, const std::optional<QImage>& tile) {
    if (!tile || amount <= 0 || rect.isEmpty())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * std::clamp(amount * grainGain, 0.0, 1.0));
    painter.fillRect(rect, QBrush(*tile));
    painter.restore();
}

} // namespace kelvra
