#pragma once

namespace kelvra {

// A point in the coordinate space of a pane area: x to the right, y downwards, in points.
struct PanePoint {
    double x = 0;
    double y = 0;

    bool operator==(const PanePoint&) const = default;
};

// Width and height in points.
struct PaneSize {
    double width = 0;
    double height = 0;

    bool operator==(const PaneSize&) const = default;
};

// An axis-aligned rectangle with its origin at the top-left corner. Kept free of Qt so the tree
// geometry and the drop-target logic stay plain value code; views convert to QRectF at the edge.
struct PaneRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    // Minimum edges inclusive, maximum edges exclusive, so touching rectangles never both hold a point.
    bool contains(PanePoint p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    // Shrinks by dx on the left and right and by dy on the top and bottom; negative values grow it.
    PaneRect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

    bool operator==(const PaneRect&) const = default;
};

} // namespace kelvra
