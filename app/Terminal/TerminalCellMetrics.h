#pragma once

namespace kelvra {

// The size of one character cell of the terminal font, which pane views use to turn a pane's
// size into columns and rows and to lay out the grid. Needs a QGuiApplication; main thread.
namespace TerminalCellMetrics {

struct CellSize final {
    double width = 0;  // the advance of "M", not rounded
    double height = 0; // the line height rounded up to a whole point, plus one

    bool operator==(const CellSize&) const = default;
};

inline constexpr double minimumFontSize = 9;
inline constexpr double maximumFontSize = 22;
inline constexpr double fallbackFontSize = 13;

// The font size is clamped to 9...22 points (13 when it is not finite); the font is the system's
// fixed-pitch font at that size, regular weight.
CellSize cellSize(double fontSize);
// The font size cellSize measures.
double effectiveFontSize(double fontSize);

} // namespace TerminalCellMetrics
} // namespace kelvra
