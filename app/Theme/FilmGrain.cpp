#include "Theme/FilmGrain.h"

#include <QDir>
#include <QPainter>
#include <algorithm>

#include "Theme/KelvraResources.h"

namespace kelvra {

namespace {

// The tile is mid-grey noise; soft light darkens and lightens around it. At the amounts callers
// pass (a few hundredths) the grain must stay a texture, not a pattern.
constexpr double grainGain = 6.0;

} // namespace

std::optional<QImage> GrainShader::loadTile(const std::optional<QString>& bundleFolder) {
    if (!bundleFolder)
        return std::nullopt;
    QImage tile(QDir(*bundleFolder).filePath(QString::fromLatin1(tileName)));
    if (tile.isNull())
        return std::nullopt;
    return tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
    painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
    painter.fillRect(rect, QBrush(*tile));
    painter.restore();
}

} // namespace kelvra
