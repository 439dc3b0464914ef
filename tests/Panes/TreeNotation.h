#pragma once

#include <string>
#include <vector>

#include "Panes/PaneNode.h"

namespace kelvra::test {

// Trees written as in design notes: h(A 2, v(B, C) 1) is a horizontal branch holding leaf A with
// weight 2 and a vertical branch of B and C with weight 1 (a left-out weight is 1). Leaves are
// capital letters with fixed ids (letterId), all terminals without titles; branch ids are random.
PaneNode tree(const std::string& notation);

// The notation of a tree with every weight written (%g), e.g. "h(A 1, v(B 1, C 1) 1)". A leaf whose
// id is not a letter id shows as "*".
std::string describe(const PaneNode& node);
std::string describe(const std::optional<PaneNode>& node); // "nothing" for none

Uuid letterId(char letter);

// The ids of the leaves most tests draw.
inline const Uuid A = letterId('A');
inline const Uuid B = letterId('B');
inline const Uuid C = letterId('C');

// The node, or the branch, reached from the root by child indexes, e.g. {1, 0}.
const PaneNode& nodeAt(const PaneNode& root, const std::vector<int>& path);
const PaneBranch& branchAt(const PaneNode& root, const std::vector<int>& path);

} // namespace kelvra::test
