#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Terminal/GridSelectionSpans.h"
#include "Terminal/StyledText.h"
#include "Terminal/TerminalCellMetrics.h"
#include "Terminal/TerminalFindModel.h"
#include "Theme/Color.h"

class QImage;
class QPointF;
class QRect;
class QTextLayout;

namespace kelvra {

// One row of the live grid as the grid view draws it: backgrounds, local selection, find matches
// and text on a fixed cell raster. A value compared by what it draws, so that the grid view
// repaints, and lays out again, only rows that changed. The theme is shared, not copied per row;
// a new theme is a new object, never the old one changed in place.
struct GridRowView final {
    struct AnchoredRun final {
        std::int64_t startColumn = 0;
        StyledRun run;
        bool operator==(const AnchoredRun&) const = default;
    };
    struct BackgroundSpan final {
        std::int64_t startColumn = 0;
        std::int64_t cellCount = 0;
        Color color;
        bool operator==(const BackgroundSpan&) const = default;
    };

    StyledLine line;
    std::optional<GridColumnRange> selectionSpan;
    std::vector<RowFindSpan> findSpans;
    TerminalCellMetrics::CellSize cellSize;
    std::shared_ptr<const Theme> theme;
    double fontSize = 13;

    // Runs with something to draw, each at its first column; blank runs without underline or
    // strikethrough are skipped but still take their columns.
    std::vector<AnchoredRun> anchoredRuns() const;
    // Adjacent runs sharing one non-default background merged into one span.
    std::vector<BackgroundSpan> backgroundSpans() const;

    // The line's identity and every theme field but the name are left out: a fresh line id with
    // the same runs, or a theme object rebuilt under its name, draws the same pixels.
    bool operator==(const GridRowView& other) const;
};

// User-perceived characters (grapheme clusters) of UTF-8 text: the grid's column unit.
std::int64_t gridCharacterCount(std::string_view text);

// The device pixels of `image` that a row from `top` to `top + height` (device-independent
// pixels) owns: its edges rounded as the raster engine rounds a filled rectangle's, so that
// neighbouring rows share no pixel and leave none between them.
QRect gridRowBand(const QImage& image, double top, double height);

// What the runs of one style are drawn with (font, colour, glyph table), kept across frames by a
// view that draws many rows: resolving a style costs more than laying out its run. Holds the
// pens of one theme and font size; rows of another start it afresh.
class GridRowPens final {
public:
    GridRowPens();
    ~GridRowPens();
    GridRowPens(const GridRowPens&) = delete;
    GridRowPens& operator=(const GridRowPens&) = delete;

    struct Pen;
    const Pen& pen(const GridRowView& row, const StyledRun& run);

private:
    std::shared_ptr<const Theme> m_theme;
    double m_fontSize = 0;
    std::vector<std::pair<TextStyle, std::unique_ptr<Pen>>> m_pens;
};

// The text of a row's anchored runs laid out once, then drawn as often as the row is exposed.
// Built from a row value and kept for as long as that value stays equal.
class GridRowLayout final {
public:
    explicit GridRowLayout(const GridRowView& row);
    GridRowLayout(const GridRowView& row, GridRowPens& pens);
    ~GridRowLayout();
    GridRowLayout(GridRowLayout&&) noexcept;
    GridRowLayout& operator=(GridRowLayout&&) noexcept;

    // Paints the row into `image` (32 bits a pixel: RGB32 or premultiplied ARGB32) with its
    // top-leading corner at `origin`, in device-independent pixels, back to front: backgrounds,
    // selection, find matches, text. Nothing outside the row's band of the image is touched.
    void paint(QImage& image, QPointF origin, const GridRowView& row) const;

private:
    struct Text;
    std::vector<GridRowView::BackgroundSpan> m_backgrounds;
    std::vector<Text> m_texts;
};

} // namespace kelvra
