#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Blocks/ClickCounter.h"
#include "Panes/PaneActivation.h"
#include "Terminal/TerminalLinkGrid.h"
#include "Terminal/TerminalLinkModifierWatcher.h"
#include "Terminal/TerminalOutputText.h"
#include "Terminal/TerminalSession.h"

class QTimer;

namespace kelvra {

// The transparent mouse layer over a terminal pane's character grid. It turns mouse input into a
// text selection in grid cells (drag, double click for a word, triple click for a row, autoscroll
// at the top and bottom edges), into mouse reports for a program that tracks the mouse, or into
// hovering and opening links while Ctrl is held; wheel motion becomes whole rows. It keeps no
// terminal state: the grid view gives it the cell size, the grid size, the row texts and
// callbacks through Configuration, and acts on what it reports. Shift or Alt always selects,
// even while the program tracks the mouse. Owned by the grid view; main thread only.
class GridSelectionOverlay final : public QWidget, public PaneActivating {
    Q_OBJECT

public:
    using MouseAction = TerminalSession::MouseReportAction;

    struct Configuration {
        QSizeF cellSize{8, 16};
        std::int64_t columns = 80;
        std::int64_t rows = 24;
        double horizontalInset = 0;
        // Plain text of a viewport row.
        std::function<std::string(std::int64_t)> lineText;
        std::function<void(const std::optional<GridSelection>&)> onSelectionChanged;
        // A selection gesture ended with a selection.
        std::function<void(const GridSelection&)> onSelectionEnded;
        // A click ended without a selection, or a reported gesture ended.
        std::function<void()> onPlainClick;
        // Wheel rows (negative: toward older rows) outside a selection drag, at a viewport cell.
        std::function<void(std::int64_t, const GridPoint&)> onScroll;
        // Absolute row of the viewport's top row.
        std::function<std::int64_t()> viewportTop = [] { return std::int64_t(0); };
        // Scroll the viewport during a selection drag.
        std::function<void(std::int64_t)> onSelectionScroll;
        // Whether the program wants mouse reports now.
        std::function<bool()> reportsMouseButtons = [] { return false; };
        std::function<void(MouseAction, const GridPoint&, Qt::KeyboardModifiers)> onMouseReport;
        std::function<void(const std::optional<GridLink>&)> onHoveredLinkChanged;
        std::function<void(const QUrl&, Qt::KeyboardModifiers)> onOpenLink;
    };

    explicit GridSelectionOverlay(const Configuration& configuration, QWidget* parent = nullptr);
    ~GridSelectionOverlay() override;

    // Replaces every field and callback and reads the pane activation again.
    void apply(const Configuration& configuration);
    PaneActivation paneActivation() const override { return m_paneActivation; }

    const std::optional<GridSelection>& selection() const { return m_selection; }
    const std::optional<GridLink>& hoveredLink() const { return m_hoveredLink; }
    bool isSelecting() const { return m_anchor.has_value(); }
    bool isReporting() const { return m_reported.has_value(); }
    bool isAutoscrolling() const { return m_autoscrollTimer != nullptr; }

    // The viewport cell under a point of this widget, clamped to the grid.
    GridPoint cellAt(const QPointF& point) const;
    // Rows per autoscroll tick for a drag at this height (0: not in an edge zone).
    std::int64_t autoscrollRows(double y) const;

    // Whether the primary button is down; the system's button state unless replaced (tests).
    std::function<bool()> isPrimaryButtonDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);
    void stopSelectionTracking();
    void endReportedGesture(std::optional<GridPoint> at, bool reclaimKeyboard);
    void startReportedGestureWatchdog();
    void stopReportedGestureWatchdog();
    void extendSelection(const QPointF& point);
    void updateAutoscroll();
    void autoscrollTick();
    void finishSelection(std::optional<QPointF> point);
    // The pointer position when the caller knows it, else the cursor's.
    void refreshHoveredLink(Qt::KeyboardModifiers modifiers, std::optional<QPointF> at = std::nullopt);
    void setHoveredLink(const std::optional<GridLink>& link);
    std::optional<GridLink> linkAt(const GridPoint& cell) const;
    void setSelection(std::optional<GridSelection> selection);

    struct Reported {
        GridPoint cell;
        Qt::KeyboardModifiers modifiers;
    };

    Configuration m_config;
    PaneActivation m_paneActivation;
    std::optional<GridPoint> m_anchor;
    std::optional<Reported> m_reported;
    std::optional<GridLink> m_hoveredLink;
    std::optional<GridLink> m_pressedLink;
    LinkModifierWatcher* m_modifierWatcher = nullptr;
    std::optional<GridSelection> m_selection;
    double m_scrollPixelRemainder = 0;
    std::optional<QPointF> m_dragLocation;
    QTimer* m_autoscrollTimer = nullptr;
    int m_releasedTicks = 0;
    std::optional<GridPoint> m_lastHoverCell;
    QTimer* m_reportedWatchdog = nullptr;
    int m_watchdogIdleTicks = 0;
    ClickCounter m_clicks;
    GridPoint m_lastPressCell;
};

} // namespace kelvra
