#include "CrewViewsFixture.h"

#include "core/DataPaths.h"

namespace kelvra::test {

void CrewViewsTest::seatMembers(const std::shared_ptr<WorkspaceTab>& workspace, std::vector<CrewMember> members,
                                const std::vector<Uuid>& running) {
    CrewStore(DataPaths::configDirectory() / "crew.json").save(members);
    relaunchModel();
    model->addWorkspace(workspace);
    for (const Uuid& id : workspace->allLeafIDs()) {
        addSession(id, folder().string());
        model->agentTrackers().insert(id, std::make_unique<CLIAgentSessionTracker>([this] { return now(); }));
    }
    crew().start();
    for (const Uuid& id : running)
        launchAgent(id);
    advance(CrewModel::launchReadiness);
}

} // namespace kelvra::test
