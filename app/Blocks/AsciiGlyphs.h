#pragma once

#include <QRawFont>
#include <QRect>
#include <QRgb>

#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class QFont;
class QImage;

namespace kelvra {

// The glyphs of printable ASCII in one font, drawn straight into an image's pixels: each glyph is
// rasterised by Qt once per sub-pixel position and pixel ratio, kept as coverage, and blended
// with the pen's colour by the same arithmetic Qt's raster engine uses for text on an image. A
// full grid is mostly such text; drawing it glyph by glyph through QPainter costs several times
// more. The glyph indexes, advances and baseline are taken from a real layout of the font; a
// font that needs a fallback font or shapes ASCII into other than one glyph per character has
// no table, and its text is laid out as usual. Main thread only.
class AsciiGlyphs final {
public:
    // The table of `font`, or null when the font cannot have one.
    static const AsciiGlyphs* forFont(const QFont& font);
    // Whether every character of `text` is printable ASCII.
    static bool covers(std::string_view text);

    // Draws `text` (printable ASCII) in `colour` (premultiplied) with its first cell's top-leading
    // corner at `origin`, in the image's device-independent pixels; nothing outside `clip`
    // (device pixels) is touched. `ground` is the pixel the text most likely lies on: glyphs
    // over it are copied ready blended, any other pixel is blended anew.
    void draw(QImage& image, QPointF origin, std::string_view text, QRgb colour, QRgb ground, const QRect& clip) const;

private:
    struct Mask {
        int left = 0; // of the inked box, from the glyph's pixel origin
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<uchar> coverage;
        // The glyph blended over one ground in one colour, per colour and ground it was drawn in.
        struct Tile {
            QRgb colour = 0;
            QRgb ground = 0;
            std::vector<quint32> pixels;
        };
        std::vector<Tile> tiles;
        const Tile& tile(QRgb colour, QRgb ground);
    };
    static constexpr int subpixelSteps = 64;

    Mask rasterise(std::size_t slot, int xStep, int yStep, double ratio) const;

    QRawFont m_font;
    std::array<quint32, 95> m_indexes{};
    std::array<double, 95> m_advances{};
    double m_baseline = 0;
    // Per pixel ratio and vertical sub-pixel step: every glyph at every horizontal step, made on
    // first use.
    mutable std::map<std::pair<double, int>, std::vector<std::unique_ptr<Mask>>> m_masks;
};

} // namespace kelvra
