#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "PaneViews/PaneViewContext.h"
#include "Panes/PaneNode.h"

namespace kelvra {

class PaneDividerHandle;
class PaneNodeView;

// One branch of a pane tree: its rectangle divided among the children by their flex weights,
// with a divider between each pair of neighbours. A divider drag changes the shown pane tab's
// tree live, always computed from the tree as it was when the drag began (aligned with sibling
// branches while Ctrl is held), and saves the layout at its end; a divider that the pointer comes
// to rest on may restructure the tree so that it moves only its own segment. Children keep their
// view while their node keeps its id. Made and updated by PaneNodeView.
class BranchView final : public QWidget {
    Q_OBJECT

public:
    BranchView(const PaneViewContext& context, PaneBranch branch, QWidget* parent = nullptr);

    const PaneBranch& branch() const { return m_branch; }
    // Takes the branch's new value, keeping the child views whose node ids stay.
    void setBranch(PaneBranch branch);

    // The child views and dividers, first to last (for tests and the tree view's transitions).
    std::vector<PaneNodeView*> childViews() const;
    const std::vector<PaneDividerHandle*>& dividers() const { return m_dividers; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncChildren();
    void syncDividers();
    void layoutChildren();
    double availableLength() const;

    void dividerChanged(int index, double delta);
    void dividerEnded();
    bool dividerHoverRelayout(int index);

    const PaneViewContext& m_context;
    PaneBranch m_branch;
    std::vector<PaneNodeView*> m_children; // in the branch's order
    std::vector<PaneDividerHandle*> m_dividers;
    // The whole tree of the pane tab when the current divider drag began.
    std::optional<PaneNode> m_dragStartTree;
    // The model changed the panes of the pane tab during the drag: the drag assigns nothing more.
    bool m_dragOutdated = false;
};

} // namespace kelvra
