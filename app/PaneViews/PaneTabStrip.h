#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "DesignSystem/SpringValue.h"
#include "Panes/PaneTabDragGesture.h"
#include "Panes/PaneTabStripGeometry.h"
#include "PaneViews/PaneTabStripModel.h"

class QAbstractButton;
class QGraphicsOpacityEffect;
class QScrollArea;
class QVariantAnimation;

namespace kelvra {

class PaneTabCell;
class PaneTabWindowDragGuard;

// The row of pane tabs of one workspace in the title-bar row: the scrolling row of cells with
// fading edges and the window drag guard behind it, then the new-tab button. Tabs share the width
// equally between 88 and 220 points and scroll when they no longer fit; the active tab is scrolled
// to the centre when it changes. A tab dragged sideways moves through the row and is dropped into
// its new place (the model moves it only at the drop). It keeps no copy of the tabs: every change
// of the workspace, the theme, the agents or the titles refreshes it from the model. Made by the
// main window's root for the active workspace and replaced when another becomes active.
class PaneTabStrip final : public QWidget {
    Q_OBJECT
public:
    PaneTabStrip(AppModel& app, std::shared_ptr<WorkspaceTab> tab, QWidget* parent = nullptr);
    ~PaneTabStrip() override;

    PaneTabStripModel& model() { return m_model; }
    double stripWidth() const { return m_stripWidth; }
    double tabWidth() const;
    const PaneTabEdgeFades& fades() const { return m_fades; }
    // Whether an edge of the row is faded out now (never while a tab is dragged).
    bool showsEdgeFades() const;
    // The drag in progress; none while no tab is dragged.
    const std::optional<PaneTabReorder>& reorder() const { return m_gesture.reorder(); }

    QScrollArea* scrollRow() const { return m_row; }
    QAbstractButton* newTabButton() const { return m_newTab; }
    PaneTabWindowDragGuard* dragGuard() const { return m_guard; }
    // The cells in the order of the pane tabs.
    std::vector<PaneTabCell*> cells() const;
    PaneTabCell* cell(const Uuid& paneTab) const;
    // The context menu last opened on a cell, while it exists.
    QMenu* contextMenu() const { return m_menu; }
    // Jumps every animation of the strip and its cells to where it is heading.
    void finishAnimations();

    // From the cells: a press, a move with the button held and the release, at a point of the cell.
    void cellPressed(PaneTabCell& cell, QPointF cellPoint);
    void cellMoved(PaneTabCell& cell, QPointF cellPoint);
    // True when the press was a click (it never became a drag).
    bool cellReleased(PaneTabCell& cell, QPointF cellPoint);
    // The press or drag ends without a release (the window lost the pointer): nothing moves.
    void cancelDrag();
    void showContextMenu(PaneTabCell& cell, QPoint globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void layoutRow();
    void layoutCells(bool animated);
    void updateFades();
    void applyFadeMask();
    void scrollToCentre(const Uuid& paneTab);
    QPointF rowPoint(const PaneTabCell& cell, QPointF cellPoint) const;
    int count() const;

    PaneTabStripModel m_model;
    PaneTabDragGesture m_gesture;
    double m_stripWidth = 0;
    PaneTabEdgeFades m_fades;
    std::optional<Uuid> m_activeId;
    bool m_appeared = false;
    // Inside a drop: the refresh it causes springs the cells to their new places.
    bool m_settlingDrop = false;

    QScrollArea* m_row;
    QWidget* m_content;
    PaneTabWindowDragGuard* m_guard;
    QAbstractButton* m_newTab;
    Theme m_buttonTheme;
    QGraphicsOpacityEffect* m_fadeMask = nullptr;
    std::map<Uuid, PaneTabCell*> m_cells;
    std::vector<Uuid> m_order;
    QPointer<QMenu> m_menu;
    SpringValue m_scroll;
    bool m_scrollAnimating = false;
    // How far each edge fade is shown (0 to 1), eased over 0.15 s when the fades change.
    double m_fadeStartAmount = 0;
    double m_fadeEndAmount = 0;
    std::pair<double, double> m_fadeFrom;
    QVariantAnimation* m_fadeAnimation;
};

} // namespace kelvra
