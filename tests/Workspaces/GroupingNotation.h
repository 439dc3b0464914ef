#pragma once

#include <string>
#include <string_view>

#include "Workspaces/WorkspaceGroupingLogic.h"

namespace kelvra::test {

// Grouping lists written left to right with a workspace's group after a colon: "A:G C:G B D:H E"
// holds A and C in group G, the ungrouped B, D alone in H and the ungrouped E. Workspaces are
// the letters A to F, groups G to Z; each letter stands for one fixed id.
Uuid workspaceID(char letter);
Uuid groupID(char letter);
WorkspaceGroupingLogic::Entries entries(std::string_view written);
std::string notation(const WorkspaceGroupingLogic::Entries& entries);

} // namespace kelvra::test
