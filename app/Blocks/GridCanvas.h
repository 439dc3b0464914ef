#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "Blocks/GridRowView.h"
#include "Blocks/TerminalCursorView.h"

namespace kelvra {

// The live grid's drawing surface: one widget paints every row, then the cursor, then the
// underline of a hovered link. Rows are kept as values; a new frame repaints, and lays out again,
// only the rows whose value changed. Rows are drawn into a picture of the grid at the screen's
// pixel ratio, each when it changed, and a paint copies the exposed part of it; the canvas paints
// its own background, so with an opaque theme its parent is not painted beneath it. Owned by the
// grid view; takes no mouse or keyboard input.
class GridCanvas final : public QWidget {
    Q_OBJECT
public:
    // One stretch of a hovered link on a visible row, columns inclusive.
    struct LinkSegment final {
        std::int64_t row = 0;
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        bool operator==(const LinkSegment&) const = default;
    };

    explicit GridCanvas(std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), QWidget* parent = nullptr);

    // Takes the rows of a new frame; answers the indexes of the rows that will be repainted. A row
    // that moved keeps its layout.
    std::vector<std::size_t> setRows(std::vector<GridRowView> rows);
    // The cursor in the visible grid (none: no cursor), with the pane's focus.
    void setCursor(const std::optional<TerminalGridFrame::Cursor>& cursor, bool focused, const Color& color);
    void setLinkSegments(std::vector<LinkSegment> segments, const Color& color);

    const std::vector<GridRowView>& rows() const { return m_rows; }
    const TerminalCursorView& cursorView() const { return m_cursor; }
    // How many row layouts were built, for checking that unchanged and moved rows are reused.
    std::size_t layoutsBuilt() const { return m_layoutsBuilt; }

    // Paints the whole grid into `painter` (its origin is the grid's top-leading corner); the
    // widget's own paint event and the benchmark use it.
    void render(QPainter& painter, const QRect& exposed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF rowRect(std::size_t row) const;
    // Makes the picture match the canvas's size, the pixel ratio and the theme's background.
    void prepareSurface(double ratio);
    void composeRow(std::size_t row);
    QRectF cursorRect() const;
    void repaintCursor();
    void repaintLinks();

    std::vector<GridRowView> m_rows;
    std::vector<std::optional<GridRowLayout>> m_layouts;
    GridRowPens m_pens;
    std::size_t m_layoutsBuilt = 0;
    QImage m_surface;
    QRgb m_surfaceGround = 0;
    // Per row: its band of the picture shows it.
    std::vector<bool> m_composed;
    // The picture below the last row may still show rows that went away.
    bool m_tailStale = false;
    TerminalCursorView m_cursor;
    Color m_cursorColor;
    std::vector<LinkSegment> m_links;
    Color m_linkColor;
};

} // namespace kelvra
