#include "WorkspaceFixture.h"

namespace kelvra::test {

WorkspaceTab::PaneTab paneTabOf(const std::vector<PaneLeaf>& leaves) {
    if (leaves.size() == 1)
        return WorkspaceTab::PaneTab::forLeaf(leaves.front());
    PaneBranch branch{Uuid::random(), SplitAxis::horizontal, {}};
    for (const PaneLeaf& leaf : leaves)
        branch.children.push_back({1.0, PaneNode(leaf)});
    return {Uuid::random(), std::nullopt, PaneNode(std::move(branch)), leaves.front().id, std::nullopt};
}

std::vector<PaneLeaf> terminalLeaves(int count) {
    std::vector<PaneLeaf> leaves;
    for (int i = 0; i < count; ++i)
        leaves.push_back({Uuid::random(), PaneKind::terminal, std::nullopt});
    return leaves;
}

std::shared_ptr<WorkspaceTab> workspaceWithPanes(const std::vector<int>& panesPerTab) {
    std::vector<WorkspaceTab::PaneTab> tabs;
    for (int count : panesPerTab)
        tabs.push_back(paneTabOf(terminalLeaves(count)));
    return workspaceOf(std::move(tabs));
}

std::shared_ptr<WorkspaceTab> workspaceOf(std::vector<WorkspaceTab::PaneTab> paneTabs) {
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    fields.paneTabs = std::move(paneTabs);
    return std::make_shared<WorkspaceTab>(std::move(fields));
}

} // namespace kelvra::test
