#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QRectF>

#include "Scheduler/ScheduledTask.h"
#include "Terminal/GridEngine.h"
#include "Terminal/TerminalCellMetrics.h"
#include "Theme/Color.h"

class QPainter;

namespace kelvra {

// The text cursor of the live grid: its mark by focus and shape, and its blink. Widget-free; the
// grid canvas paints the mark and repaints when `onChange` says the visible half flipped. The
// blink runs on the scheduler it is given, so tests move time by hand.
class TerminalCursorView final {
public:
    // What is drawn inside the cursor's cell: a filled rectangle, or a 1-point outline.
    struct Mark final {
        QRectF rect; // relative to the cell's top-leading corner
        Color color;
        bool outline = false;
        bool operator==(const Mark&) const = default;
    };

    struct BlinkIdentity final {
        TerminalGridFrame::Cursor cursor;
        bool focused = false;
        bool operator==(const BlinkIdentity&) const = default;
    };

    static constexpr std::chrono::milliseconds blinkInterval{500};

    explicit TerminalCursorView(std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop());

    static Mark cursorMark(TerminalCursorAppearance::Shape shape, bool focused, TerminalCellMetrics::CellSize cell,
                           const Color& color);

    // Takes the cursor the grid shows now (none: no cursor). A changed identity shows the cursor
    // at once and starts the blink phase again, so the cursor stays solid while the user types.
    void update(const std::optional<TerminalGridFrame::Cursor>& cursor, bool focused);
    bool blinkOn() const { return m_blinkOn; }
    const std::optional<BlinkIdentity>& identity() const { return m_identity; }

    // Called whenever blinkOn flips.
    std::function<void()> onChange;

    // Paints the mark in the cell at `cellOrigin`; nothing in the hidden half of the blink.
    void paint(QPainter& painter, QPointF cellOrigin, TerminalCellMetrics::CellSize cell, const Color& color) const;

private:
    void restart();
    void tick();

    ScheduledTask m_blink;
    std::optional<BlinkIdentity> m_identity;
    bool m_blinkOn = true;
};

} // namespace kelvra
