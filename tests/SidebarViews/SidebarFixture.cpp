#include "SidebarFixture.h"

#include "Agents/CLIAgentEvent.h"
#include "AppModel/WorkspaceFixture.h"
#include "Settings/SettingsStore.h"
#include "Workspaces/GroupingNotation.h"

#include <set>

namespace kelvra::test {

SidebarTest::SidebarTest() {
    model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
}

void SidebarTest::setUp(std::string_view written, std::string_view collapsed, std::string_view missing) {
    std::vector<WorkspaceGroup> groups;
    std::set<char> seen;
    for (const auto& entry : test::entries(written)) {
        WorkspaceTab::Fields fields;
        fields.id = entry.id;
        fields.groupID = entry.groupID;
        fields.paneTabs = {paneTabOf(terminalLeaves(1))};
        model->addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));
    }
    for (char letter = 'G'; letter <= 'Z'; ++letter) {
        if (written.find(std::string(":") + letter) == std::string_view::npos || missing.find(letter) != std::string_view::npos)
            continue;
        groups.push_back({groupID(letter), std::string("Group ") + letter, std::nullopt,
                          collapsed.find(letter) != std::string_view::npos, std::nullopt});
    }
    // Groups in the order their first members stand.
    std::vector<WorkspaceGroup> ordered;
    for (const auto& workspace : model->tabs()) {
        for (const WorkspaceGroup& group : groups) {
            if (workspace->groupID() == group.id &&
                std::none_of(ordered.begin(), ordered.end(), [&](const WorkspaceGroup& g) { return g.id == group.id; }))
                ordered.push_back(group);
        }
    }
    model->setGroups(ordered);
}

std::shared_ptr<WorkspaceTab> SidebarTest::tab(char letter) const {
    for (const auto& workspace : model->tabs()) {
        if (workspace->id() == workspaceID(letter))
            return workspace;
    }
    return nullptr;
}

std::string SidebarTest::order() const { return notation(model->groupingEntries()); }

CLIAgentSessionTracker& SidebarTest::tracker(char letter, int pane) {
    const Uuid leaf = tab(letter)->allLeafIDs().at(std::size_t(pane));
    if (CLIAgentSessionTracker* found = model->agentTrackers().find(leaf))
        return *found;
    return model->agentTrackers().insert(leaf, std::make_unique<CLIAgentSessionTracker>());
}

// An agent started in the pane, then the hook event.
static void agentEvent(CLIAgentSessionTracker& agent, CLIAgentEventType type) {
    agent.commandSubmitted(QStringLiteral("claude"));
    CLIAgentEvent event;
    event.type = type;
    agent.apply(event);
}

void SidebarTest::makeWorking(char letter, int pane) { agentEvent(tracker(letter, pane), CLIAgentEventType::promptSubmit); }

void SidebarTest::makeWaiting(char letter, int pane) {
    agentEvent(tracker(letter, pane), CLIAgentEventType::permissionRequest);
}

} // namespace kelvra::test
