#pragma once

#include "Crew/CrewTeamFixture.h"

#include <vector>

namespace kelvra::test {

// A crew seated as given, for views that need seats seatCrew does not make (worktrees, tasks,
// pane tabs of their own): the members are written to the roster file, the model starts again
// over it, the workspace is added with a session and tracker per pane, and the named members'
// agents start.
class CrewViewsTest : public CrewTeamTest {
public:
    void seatMembers(const std::shared_ptr<WorkspaceTab>& workspace, std::vector<CrewMember> members,
                     const std::vector<Uuid>& running);
};

} // namespace kelvra::test
