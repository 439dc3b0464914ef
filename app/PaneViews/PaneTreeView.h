#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "PaneViews/PaneViewContext.h"
#include "Panes/PaneNode.h"

namespace kelvra {

class CardTransition;
class PaneCardHost;
class PaneDragOverlay;
class PaneNodeView;

// The pane area of one workspace: the split tree of its shown pane tab as cards and branches, or a
// maximized pane's card alone, with the pane drag overlay above either. It owns one
// PaneDragController per shown pane tab (per workspace without pane tabs): showing another pane
// tab resets the old controller, drops it and rebuilds the area with a fresh one. Opening, closing,
// maximizing or restoring a pane animates the cards in and out; divider changes apply at once.
// Made by the main window's workspace area, which replaces it when another workspace is shown.
class PaneTreeView final : public QWidget {
    Q_OBJECT

public:
    PaneTreeView(AppModel& app, std::shared_ptr<WorkspaceTab> tab, PaneCardFactory cardFactory,
                 QWidget* parent = nullptr);
    ~PaneTreeView() override;

    PaneDragController& dragController() const { return *m_context.dragController; }
    PaneDragOverlay* overlay() const { return m_overlay; }
    // The whole tree's view; null while a pane is maximized.
    PaneNodeView* rootView() const { return m_root; }
    // The host of a shown leaf's card; null when the leaf is not shown.
    PaneCardHost* cardHost(const Uuid& leafId) const;
    // Whether cards are still fading in or out after a structural change.
    bool isAnimatingStructure() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    // Drops the shown pane tab's views and drag controller and starts afresh for another.
    void startPaneTab(const Uuid& identity);
    void layoutContent();
    // Stands grabbed pictures in for the cards that open, close or move, given the pictures and
    // places of the cards shown before the change.
    void animateReflow(const std::map<PaneCardHost*, std::pair<QPixmap, QRect>>& before);
    std::vector<PaneCardHost*> shownHosts() const;
    // The tree shown: the active pane tab's, or one fresh terminal leaf kept for a workspace with
    // no pane tab.
    PaneNode shownTree();

    std::shared_ptr<WorkspaceTab> m_tab;
    PaneViewContext m_context;
    PaneDragOverlay* m_overlay = nullptr;
    PaneNodeView* m_root = nullptr;
    PaneCardHost* m_maximized = nullptr;
    std::optional<Uuid> m_identity;
    std::optional<PaneNode> m_loneTree;
    std::set<Uuid> m_leafIds;
    std::optional<Uuid> m_maximizedId;
    std::vector<QPointer<CardTransition>> m_transitions;
    // Inside a change a card asked to animate.
    bool m_animateChanges = false;
};

} // namespace kelvra
