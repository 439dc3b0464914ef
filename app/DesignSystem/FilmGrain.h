#pragma once

#include <QImage>
#include <optional>

class QPainter;
class QRectF;

namespace kelvra {

// Where the grain comes from: the noise tile "filmGrain.png" of the resource bundle, looked up
// once per process. Without the bundle or the tile there is no grain, and nothing else changes.
class GrainShader final {
public:
    static constexpr const char* tileName = "filmGrain.png";

    // The loaded tile, or nothing; computed at first use and kept.
    static const std::optional<QImage>& shaderBundle();
    // The tile found in a given bundle folder (for the one-time lookup and for tests).
    static std::optional<QImage> loadTile(const std::optional<QString>& bundleFolder);
};

// Lays grain of the given amount over `rect` (0.05 for mesh backdrops, 0.035 for window
// backdrops, 0.03 for the voice orb) using the bundle's tile; does nothing without one.
void filmGrain(QPainter& painter, const QRectF& rect, double amount);
// The same with an explicit tile (a missing tile draws nothing).
void filmGrain(QPainter& painter, const QRectF& rect, double amount, const std::optional<QImage>& tile);

} // namespace kelvra
