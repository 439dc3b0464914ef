#pragma once

#include "Agents/CLIAgentEvent.h"
#include "AppModel/AppModelFixture.h"
#include "Crew/CrewModel.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace kelvra::test {

// The application model's own crew (a test model: no socket, no provisioning) over a real
// AppModel on the manual clock. Panes get sessions that are not started and trackers on the
// same clock; an agent is "started" by the command line the tracker detects.
class CrewModelTest : public AppModelTest {
public:
    CrewModelTest();
    ~CrewModelTest() override;

    CrewModel& crew() const { return model->crew(); }
    // A workspace of `panes` terminal panes in one pane tab, each with a session and a tracker.
    std::shared_ptr<WorkspaceTab> addCrewWorkspace(int panes);
    static Uuid pane(const WorkspaceTab& workspace, int index) { return workspace.allLeafIDs().at(std::size_t(index)); }
    // The tracker detects `command`'s agent and the crew hears of the launch, as the hooks do.
    void launchAgent(const Uuid& pane, const std::string& command = "claude");
    void exitAgent(const Uuid& pane);
    CLIAgentSessionTracker& trackerOf(const Uuid& pane) const { return *model->agentTrackers().find(pane); }
    void advance(std::chrono::milliseconds by) { scheduler->advance(by); }
    Date now() const;
    void setCrewSettings(bool enabled, bool autoDelivery);
    // Every toast text shown so far, in order, also ones that were removed since.
    std::vector<std::string> shownToasts;
    const std::filesystem::path& folder() const { return m_folder.path(); }
    // The model again (a new start of the application) over the same data directory.
    void relaunchModel();

private:
    void watchToasts();
    TempDir m_folder{"kelvra-crew"};
    std::vector<std::string> m_seenToasts;
};

// A hook event of Claude Code's.
CLIAgentEvent hookEvent(CLIAgentEventType type, std::optional<std::string> summary = std::nullopt);

// The members as "Name/role", comma-separated, in order.
std::string namesOf(const std::vector<CrewMember>& members);

} // namespace kelvra::test
