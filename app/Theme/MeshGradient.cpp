#include "Theme/MeshGradient.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvra {

namespace {

constexpr int cellsPerPatch = 10;
constexpr int longSide = 160;
// 2001-01-01T00:00:00Z in Unix milliseconds.
constexpr qint64 referenceEpochMs = 978307200000LL;

struct Vertex {
    float x, y;
    float c[4];
};

// Catmull-Rom weights of the four neighbours around a parameter f in [0, 1].
std::array<float, 4> catmullRom(float f) {
    const float f2 = f * f, f3 = f2 * f;
    return {-0.5f * f3 + f2 - 0.5f * f, 1.5f * f3 - 2.5f * f2 + 1.0f, -1.5f * f3 + 2.0f * f2 + 0.5f * f,
            0.5f * f3 - 0.5f * f2};
}

// Values of one mesh row or column extended by one mirrored neighbour at each end, so the spline
// passes through every point and stays straight at the edges.
template <typename T> std::array<T, 5> extended(const T& a, const T& b, const T& c) {
    return {a * 2.0f - b, a, b, c, c * 2.0f - b};
}

struct Sample {
    float v[6]; // x, y, r, g, b, opacity
    Sample operator*(float k) const {
        Sample s{};
        for (int i = 0; i < 6; ++i)
            s.v[i] = v[i] * k;
        return s;
    }
    Sample operator-(const Sample& o) const {
        Sample s{};
        for (int i = 0; i < 6; ++i)
            s.v[i] = v[i] - o.v[i];
        return s;
    }
    Sample operator+(const Sample& o) const {
        Sample s{};
        for (int i = 0; i < 6; ++i)
            s.v[i] = v[i] + o.v[i];
        return s;
    }
};

Sample splineAt(const std::array<Sample, 5>& knots, float u) {
    // u runs 0..2 across the three real knots (indexes 1..3 of the extended list).
    const int segment = std::clamp(static_cast<int>(u), 0, 1);
    const auto w = catmullRom(u - static_cast<float>(segment));
    Sample s{};
    for (int i = 0; i < 4; ++i)
        s = s + knots[static_cast<std::size_t>(segment + i)] * w[static_cast<std::size_t>(i)];
    return s;
}

void rasterise(const Vertex& a, const Vertex& b, const Vertex& c, int width, int height, float* out) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-9f)
        return;
    const int minX = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int maxX = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int minY = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int maxY = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    const float inverse = 1.0f / area;
    // Shared edges are inclusive on both sides so no pixel falls between two triangles.
    constexpr float slack = -1e-4f;
    for (int y = minY; y <= maxY; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = minX; x <= maxX; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inverse;
            const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inverse;
            const float wc = 1.0f - wa - wb;
            if (wa < slack || wb < slack || wc < slack)
                continue;
            float* pixel = out + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
            for (int k = 0; k < 4; ++k)
                pixel[k] = wa * a.c[k] + wb * b.c[k] + wc * c.c[k];
        }
    }
}

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

MeshPoints MeshGradient::staticPoints() {
    return {{{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {0.62f, 0.38f}, {1, 0.5f}, {0, 1}, {0.42f, 1}, {1, 1}}};
}

MeshPoints MeshGradient::animatedPoints(double t) {
    const auto centreX = static_cast<float>(0.5 + 0.24 * std::sin(0.29 * t));
    const auto centreY = static_cast<float>(0.5 + 0.24 * std::cos(0.21 * t));
    const auto bottomX = static_cast<float>(0.5 + 0.3 * std::sin(0.13 * t));
    return {{{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {centreX, centreY}, {1, 0.5f}, {0, 1}, {bottomX, 1}, {1, 1}}};
}

double MeshGradient::referenceSeconds(qint64 unixMilliseconds) {
    return static_cast<double>(unixMilliseconds - referenceEpochMs) / 1000.0;
}

QSize MeshGradient::renderSize(const QSize& frame) {
    if (frame.isEmpty())
        return {};
    const double scale = std::min(1.0, static_cast<double>(longSide) / std::max(frame.width(), frame.height()));
    return {std::max(2, static_cast<int>(std::ceil(frame.width() * scale))),
            std::max(2, static_cast<int>(std::ceil(frame.height() * scale)))};
}

QImage MeshGradient::render(const MeshColors& colors, const MeshPoints& points, const QSize& size) {
    if (size.isEmpty())
        return {};
    const int width = size.width(), height = size.height();
    std::array<Sample, 9> knots{};
    for (std::size_t i = 0; i < 9; ++i) {
        const Color& c = colors[i];
        knots[i] = Sample{{points[i].x * static_cast<float>(width), points[i].y * static_cast<float>(height),
                           static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                           static_cast<float>(c.opacity)}};
    }
    // Each mesh row becomes a spline along x; the rows' samples are then joined along y.
    constexpr int steps = 2 * cellsPerPatch;
    std::array<std::array<Sample, steps + 1>, 3> rows{};
    for (std::size_t r = 0; r < 3; ++r) {
        const auto row = extended(knots[r * 3], knots[r * 3 + 1], knots[r * 3 + 2]);
        for (int i = 0; i <= steps; ++i)
            rows[r][static_cast<std::size_t>(i)] = splineAt(row, 2.0f * static_cast<float>(i) / steps);
    }
    std::vector<Vertex> grid(static_cast<std::size_t>((steps + 1) * (steps + 1)));
    for (int i = 0; i <= steps; ++i) {
        const auto column = extended(rows[0][static_cast<std::size_t>(i)], rows[1][static_cast<std::size_t>(i)],
                                     rows[2][static_cast<std::size_t>(i)]);
        for (int j = 0; j <= steps; ++j) {
            const Sample s = splineAt(column, 2.0f * static_cast<float>(j) / steps);
            grid[static_cast<std::size_t>(j * (steps + 1) + i)] = {s.v[0], s.v[1], {s.v[2], s.v[3], s.v[4], s.v[5]}};
        }
    }
    std::vector<float> pixels(static_cast<std::size_t>(width * height * 4), 0.0f);
    for (int j = 0; j < steps; ++j) {
        for (int i = 0; i < steps; ++i) {
            const Vertex& a = grid[static_cast<std::size_t>(j * (steps + 1) + i)];
            const Vertex& b = grid[static_cast<std::size_t>(j * (steps + 1) + i + 1)];
            const Vertex& c = grid[static_cast<std::size_t>((j + 1) * (steps + 1) + i)];
            const Vertex& d = grid[static_cast<std::size_t>((j + 1) * (steps + 1) + i + 1)];
            rasterise(a, b, d, width, height, pixels.data());
            rasterise(a, d, c, width, height, pixels.data());
        }
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* source = pixels.data() + static_cast<std::ptrdiff_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, source += 4) {
            const float alpha = std::clamp(source[3], 0.0f, 1.0f);
            line[x] = qRgba(toByte(source[0] * alpha), toByte(source[1] * alpha), toByte(source[2] * alpha),
                            toByte(alpha));
        }
    }
    return image;
}

} // namespace kelvra
