#pragma once

#include <QWidget>

#include <memory>

#include "PaneViews/PaneViewContext.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;
class PaneTreeView;
class WorkspaceTab;

// The panes of the active workspace: the pane tree view of its shown pane tab. The root view
// makes one per workspace shown; the tree view inside starts afresh, with a new drag controller,
// whenever another pane tab is shown.
class WorkspacePaneArea final : public QWidget {
    Q_OBJECT

public:
    WorkspacePaneArea(AppModel& app, std::shared_ptr<WorkspaceTab> tab, QWidget* parent = nullptr);

    const std::shared_ptr<WorkspaceTab>& tab() const { return m_tab; }
    PaneTreeView& treeView() const { return *m_tree; }
    // The id of the shown pane tab, or the workspace's own while it has none.
    static Uuid identity(const WorkspaceTab& tab);

    // Real pane cards with the views other features lend them; a terminal leaf shows its session.
    static PaneCardFactory cardFactory(AppModel& app);

private:
    std::shared_ptr<WorkspaceTab> m_tab;
    PaneTreeView* m_tree;
};

} // namespace kelvra
