#pragma once

#include <QImage>
#include <QSize>
#include <array>

#include "Theme/Color.h"

namespace kelvra {

// A point of a mesh in unit coordinates of its frame: (0, 0) top left, (1, 1) bottom right.
struct MeshPoint final {
    float x = 0;
    float y = 0;
    bool operator==(const MeshPoint&) const = default;
};

using MeshPoints = std::array<MeshPoint, 9>;
using MeshColors = std::array<Color, 9>;

// The 3 x 3 mesh gradient behind empty states and hero bands: where its points sit, and a
// software renderer (Qt has no mesh gradients). The mesh is drawn small and scaled up smoothly,
// which suits gradients this soft and keeps a full-screen backdrop cheap.
class MeshGradient final {
public:
    // The still mesh: only the centre leans up and to the right.
    static MeshPoints staticPoints();
    // The moving mesh at `t` seconds since 1 January 2001 00:00:00 UTC: the centre wanders
    // within 0.24 of the middle and the bottom edge's middle slides along the edge.
    static MeshPoints animatedPoints(double t);
    // Seconds since 1 January 2001 00:00:00 UTC for a Unix time in milliseconds.
    static double referenceSeconds(qint64 unixMilliseconds);

    // Renders the mesh into an image of `size` pixels: colours interpolated smoothly between
    // points in device (sRGB) components, clear where the mesh does not reach.
    static QImage render(const MeshColors& colors, const MeshPoints& points, const QSize& size);
    // The small size a frame of `frame` pixels is rendered at before scaling.
    static QSize renderSize(const QSize& frame);
};

} // namespace kelvra
