#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "AppModel/WorkspaceTab.h"
#include "Panes/PaneKind.h"
#include "Panes/PaneTabReorder.h"
#include "Theme/Theme.h"

namespace kelvra {

class AppModel;

// What the pane-tab strip of one workspace shows and does, without a widget: the values each cell
// draws from the model, and the model operations behind its clicks, menus, renames and drops.
// Made by the strip (and by tests); it keeps no copy of the tabs and reads the model on every
// call. Main thread only.
class PaneTabStripModel final {
public:
    PaneTabStripModel(AppModel& app, std::shared_ptr<WorkspaceTab> tab);

    AppModel& app() const { return m_app; }
    WorkspaceTab& workspace() const { return *m_tab; }
    const std::shared_ptr<WorkspaceTab>& workspacePointer() const { return m_tab; }

    // The workspace's aura: the accent without an index, the ANSI colours for 0-15, the xterm
    // palette above. A negative index counts as none.
    static Color auraColor(const Theme& theme, std::optional<int> index);
    Color auraColor() const;

    // The custom title, else the focused pane's display title, else "Tab".
    std::string title(const WorkspaceTab::PaneTab& paneTab) const;
    // The symbol of the focused pane's kind ("terminal" when the pane is gone).
    static QString kindIcon(PaneKind kind);
    QString kindIcon(const WorkspaceTab::PaneTab& paneTab) const;
    // A pane of the tab holds an agent that waits for the user or finished unseen.
    bool needsAttention(const WorkspaceTab::PaneTab& paneTab) const;
    // "Close tab (<chord>)" while closing a tab has a chord, else "Close tab".
    QString closeToolTip() const;
    bool canCloseOthers() const;

    // A click on the pane tab's cell; nothing when it has left the list.
    void select(const Uuid& paneTab);
    void close(const Uuid& paneTab);
    void closeOthers(const Uuid& paneTab);
    // Stores the draft (trimmed by the model; blank clears the custom title).
    void rename(const Uuid& paneTab, const QString& draft);
    void toggleNewTabMenu();
    // "New Tab": a terminal pane tab in the directory of the workspace's terminal (the focused
    // pane's, else the first pane's that has one), else in the origin folder; it becomes active.
    // Returns the new pane.
    Uuid openTerminalTab();
    // Applies a finished drag: moves the dragged tab before the one at the destination when that
    // differs from the source. True when it asked the model to move.
    bool drop(const PaneTabReorder& reorder);

private:
    AppModel& m_app;
    std::shared_ptr<WorkspaceTab> m_tab;
};

} // namespace kelvra
