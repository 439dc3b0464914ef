#pragma once

namespace kelvra {

// The widths of the pane-tab strip: tabs share what the row leaves after the new-tab button
// equally, each between 88 and 220 points; when 88 points each no longer fit, the row keeps
// 88-point tabs and scrolls.
struct PaneTabStripGeometry final {
    static constexpr double height = 38;
    static constexpr double newTabButtonSize = 28;
    static constexpr double spacing = 8;
    static constexpr double minTabWidth = 88;
    static constexpr double maxTabWidth = 220;
    // How far into the row an edge fade reaches.
    static constexpr double fadeWidth = 24;

    // The width of every cell for a strip `stripWidth` wide (0 before it was measured).
    static double tabWidth(double stripWidth, int count);
    // The width of the scrolling row of tabs.
    static double rowWidth(double stripWidth, int count);
};

// Which edges of the scrolling row fade out: the leading one while tabs are scrolled out of view
// there, the trailing one while tabs lie beyond it.
struct PaneTabEdgeFades final {
    bool start = false;
    bool end = false;

    bool operator==(const PaneTabEdgeFades&) const = default;

    static PaneTabEdgeFades compute(double contentOffset, double containerWidth, double contentWidth);
};

} // namespace kelvra
