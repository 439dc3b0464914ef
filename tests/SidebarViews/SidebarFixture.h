#pragma once

#include "AppModel/AppModel.h"
#include "Agents/CLIAgentSessionTracker.h"

#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace kelvra::test {

// An application model on the manual clock whose workspaces and groups are written in the
// grouping notation ("A:G B:G C": A and B in group G, C alone). Each letter keeps one fixed id;
// groups are named "Group <letter>".
class SidebarTest : public testing::Test {
public:
    SidebarTest();

    // Adds the workspaces (one pane each unless `panes` says otherwise) and the groups they name,
    // except groups listed in `missing`, which stay unknown ids; groups in `collapsed` start folded.
    void setUp(std::string_view written, std::string_view collapsed = {}, std::string_view missing = {});
    std::shared_ptr<WorkspaceTab> tab(char letter) const;
    // The model's order in the notation.
    std::string order() const;

    // The tracker of a workspace's n-th pane, made on first use.
    CLIAgentSessionTracker& tracker(char letter, int pane = 0);
    void makeWorking(char letter, int pane = 0);
    void makeWaiting(char letter, int pane = 0);

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> model;
};

} // namespace kelvra::test
