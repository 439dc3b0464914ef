#include "Blocks/AsciiGlyphs.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kelvra {

namespace {

constexpr char firstAsciiGlyph = ' ';
constexpr char lastAsciiGlyph = '~';
constexpr std::size_t asciiGlyphCount = std::size_t(lastAsciiGlyph - firstAsciiGlyph + 1);

// Each 8-bit channel of `x` times `a` / 255, rounded as Qt's raster engine rounds it.
inline quint32 channelsTimes(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// `colour` (premultiplied) at each pixel's coverage over `n` premultiplied pixels, as Qt's
// raster engine blends text onto an image: the colour times the coverage, over the pixel. Where
// `overGround` is given, it holds the result for pixels that are `ground`, which are copied.
void blendCoverage(quint32* pixels, const uchar* coverage, const quint32* overGround, quint32 ground, int n,
                   quint32 colour) {
    int i = 0;
#ifdef __SSE2__
    // Four pixels at a time, each channel in a 16-bit lane: the same products and rounding.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowChannels = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i opaque = _mm_set1_epi32(255);
    const auto times = [&](__m128i x, __m128i a) {
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(x, lowChannels), a);
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(x, 8), a);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(lowChannels, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        return _mm_or_si128(rb, ag);
    };
    const __m128i pen = _mm_set1_epi32(int(colour));
    const __m128i grounds = _mm_set1_epi32(int(ground));
    for (; i + 4 <= n; i += 4) {
        quint32 four;
        std::memcpy(&four, coverage + i, 4);
        if (four == 0)
            continue;
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        if (overGround && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at), grounds)) == 0xffff) {
            _mm_storeu_si128(at, _mm_loadu_si128(reinterpret_cast<const __m128i*>(overGround + i)));
            continue;
        }
        __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
        const __m128i s = times(pen, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
        a = _mm_sub_epi32(opaque, _mm_srli_epi32(s, 24));
        const __m128i d = times(_mm_loadu_si128(at), _mm_or_si128(a, _mm_slli_epi32(a, 16)));
        _mm_storeu_si128(at, _mm_add_epi32(s, d));
    }
#endif
    for (; i < n; ++i) {
        const quint32 a = coverage[i];
        if (a == 0)
            continue;
        if (overGround && pixels[i] == ground) {
            pixels[i] = overGround[i];
            continue;
        }
        const quint32 s = a == 255 ? colour : channelsTimes(colour, a);
        pixels[i] = s + channelsTimes(pixels[i], 255 - qAlpha(s));
    }
}

// A pixel position split into its whole pixel and its sub-pixel step.
std::pair<int, int> splitPosition(double device, int steps) {
    int whole = int(std::floor(device));
    int step = int((device - whole) * steps + 0.5);
    if (step == steps) {
        ++whole;
        step = 0;
    }
    return {whole, step};
}

} // namespace

const AsciiGlyphs* AsciiGlyphs::forFont(const QFont& font) {
    // A grid uses a handful of fonts (sizes, bold, italic).
    static std::map<std::tuple<QString, double, int, bool>, std::unique_ptr<AsciiGlyphs>> tables;
    auto key = std::tuple{font.family(), font.pointSizeF(), int(font.weight()), font.italic()};
    if (const auto found = tables.find(key); found != tables.end())
        return found->second.get();

    std::unique_ptr<AsciiGlyphs> table;
    QString all;
    for (char c = firstAsciiGlyph; c <= lastAsciiGlyph; ++c)
        all += QLatin1Char(c);
    QTextLayout layout(all, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setPosition({0, 0});
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs.front().glyphIndexes().size() == qsizetype(asciiGlyphCount)) {
            const QGlyphRun& run = runs.front();
            table = std::make_unique<AsciiGlyphs>();
            table->m_font = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (std::size_t i = 0; i < asciiGlyphCount; ++i) {
                table->m_indexes[i] = indexes[qsizetype(i)];
                const double next = i + 1 < asciiGlyphCount ? positions[qsizetype(i + 1)].x() : line.naturalTextWidth();
                table->m_advances[i] = next - positions[qsizetype(i)].x();
            }
            table->m_baseline = positions.front().y();
        }
    } else {
        layout.endLayout();
    }
    return tables.emplace(std::move(key), std::move(table)).first->second.get();
}

bool AsciiGlyphs::covers(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= firstAsciiGlyph && c <= lastAsciiGlyph; });
}

AsciiGlyphs::Mask AsciiGlyphs::rasterise(std::size_t slot, int xStep, int yStep, double ratio) const {
    // Drawn white on clear by Qt itself, so the alpha of each pixel is the glyph's coverage there.
    const int pad = int(std::ceil(m_font.pixelSize() * ratio)) + 2;
    const int originX = pad;
    const int originY = pad + int(std::ceil(m_font.ascent() * ratio));
    const int width = 2 * pad + int(std::ceil(m_advances[slot] * ratio));
    const int height = originY + int(std::ceil(m_font.descent() * ratio)) + pad;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(ratio);
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes({m_indexes[slot]});
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(QPointF((originX + double(xStep) / subpixelSteps) / ratio,
                                     (originY + double(yStep) / subpixelSteps) / ratio),
                             run);
    }
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qAlpha(line[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    Mask mask;
    if (right < 0)
        return mask;
    mask.left = left - originX;
    mask.top = top - originY;
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    mask.coverage.reserve(std::size_t(mask.width * mask.height));
    for (int y = top; y <= bottom; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = left; x <= right; ++x)
            mask.coverage.push_back(uchar(qAlpha(line[x])));
    }
    return mask;
}

const AsciiGlyphs::Mask::Tile& AsciiGlyphs::Mask::tile(QRgb colour, QRgb ground) {
    for (const Tile& t : tiles)
        if (t.colour == colour && t.ground == ground)
            return t;
    // A glyph is drawn in a few colours on a few grounds; a program cycling through colours
    // does not grow this.
    if (tiles.size() >= 16)
        tiles.clear();
    Tile& made = tiles.emplace_back(Tile{colour, ground, std::vector<quint32>(coverage.size(), ground)});
    for (int y = 0; y < height; ++y)
        blendCoverage(made.pixels.data() + y * width, coverage.data() + y * width, nullptr, 0, width, colour);
    return made;
}

void AsciiGlyphs::draw(QImage& image, QPointF origin, std::string_view text, QRgb colour, QRgb ground,
                       const QRect& clip) const {
    const QRect bounds = clip & image.rect();
    if (bounds.isEmpty() || qAlpha(colour) == 0)
        return;
    const double ratio = image.devicePixelRatio();
    const auto [baselineY, yStep] = splitPosition((origin.y() + m_baseline) * ratio, subpixelSteps);
    auto& plane = m_masks[{ratio, yStep}];
    if (plane.empty())
        plane.resize(asciiGlyphCount * subpixelSteps);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    double x = origin.x();
    for (const char c : text) {
        const auto slot = std::size_t(c - firstAsciiGlyph);
        if (c != ' ') {
            const auto [originX, xStep] = splitPosition(x * ratio, subpixelSteps);
            auto& held = plane[std::size_t(xStep) * asciiGlyphCount + slot];
            if (!held)
                held = std::make_unique<Mask>(rasterise(slot, xStep, yStep, ratio));
            Mask& m = *held;
            const quint32* overGround = m.tile(colour, ground).pixels.data();
            const int left = originX + m.left;
            const int top = baselineY + m.top;
            const int x0 = std::max(left, bounds.left());
            const int x1 = std::min(left + m.width, bounds.right() + 1);
            const int y0 = std::max(top, bounds.top());
            const int y1 = std::min(top + m.height, bounds.bottom() + 1);
            for (int y = y0; y < y1; ++y) {
                const int at = (y - top) * m.width + (x0 - left);
                blendCoverage(reinterpret_cast<quint32*>(bits + y * stride) + x0, m.coverage.data() + at,
                              overGround + at, ground, x1 - x0, colour);
            }
        }
        x += m_advances[slot];
    }
}

} // namespace kelvra
