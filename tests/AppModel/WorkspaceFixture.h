#pragma once

#include "AppModel/WorkspaceTab.h"

#include <memory>
#include <vector>

namespace kelvra::test {

// A pane tab of `leaves` side by side (one leaf alone when there is one).
WorkspaceTab::PaneTab paneTabOf(const std::vector<PaneLeaf>& leaves);
// `count` terminal leaves with fresh ids.
std::vector<PaneLeaf> terminalLeaves(int count);
// A workspace whose pane tabs hold the given numbers of terminal panes.
std::shared_ptr<WorkspaceTab> workspaceWithPanes(const std::vector<int>& panesPerTab);
std::shared_ptr<WorkspaceTab> workspaceOf(std::vector<WorkspaceTab::PaneTab> paneTabs);

} // namespace kelvra::test
