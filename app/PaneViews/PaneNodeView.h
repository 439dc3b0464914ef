#pragma once

#include <QWidget>

#include "PaneViews/PaneViewContext.h"
#include "Panes/PaneNode.h"

namespace kelvra {

class BranchView;
class PaneCardHost;

// One node of the pane tree: a card host for a leaf, a BranchView for a branch (which makes a
// PaneNodeView per child, so the tree is drawn recursively). Its content fills it; it adds no
// frame of its own. Made by the tree view (the root) and by branches (their children).
class PaneNodeView final : public QWidget {
    Q_OBJECT

public:
    PaneNodeView(const PaneViewContext& context, const PaneNode& node, QWidget* parent = nullptr);

    const Uuid& nodeId() const { return m_nodeId; }
    // Updates the content in place when it is of the same kind, otherwise replaces it.
    void setNode(const PaneNode& node);

    // Exactly one of the two is set.
    PaneCardHost* cardHost() const { return m_cardHost; }
    BranchView* branchView() const { return m_branchView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void dropContent();

    const PaneViewContext& m_context;
    Uuid m_nodeId;
    PaneCardHost* m_cardHost = nullptr;
    BranchView* m_branchView = nullptr;
};

} // namespace kelvra
