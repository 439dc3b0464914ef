#pragma once

#include "AppModelFixture.h"
#include "support/TempDir.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvra::test {

// Releases every terminal pane of the model and waits until their sessions are gone.
void releaseAllTerminals(AppModel& model);

// An agent hook event as Claude Code's hook script writes it into the terminal; an empty query
// is left out.
std::string hookEvent(const std::string& event, const std::string& query);

// How a test pane is registered.
struct PaneOptions {
    std::optional<Uuid> pane; // a new id when none
    std::optional<std::string> launchCommand;
    bool nativeTerminal = false;
    std::optional<IsolationSpec> isolation;
    AppModel::AccountPins accountPins;
    AppModel::TerminalPrelaunch prelaunch;
    std::optional<std::string> workingDirectory; // the fixture's folder when none
};

// The application model with real terminal panes: shells in real pseudo-terminals, started by the
// model's own registration. The model's clock is the manual scheduler's (from a fixed date), the
// application counts as active until a test says otherwise, and fake agents sit first on PATH
// under the catalog's command names: each writes the arguments and the environment it was started
// with to "<name>.args" and "<name>.env" in recordDirectory(), then waits to be killed (outside a
// terminal it fails at once, so the accounts model's sign-out finds nobody signed in). Their
// folder is also in KELVRA_TEST_AGENTS, for login profiles that set PATH anew.
class TerminalPaneTest : public AppModelTest {
public:
    TerminalPaneTest();
    ~TerminalPaneTest() override;

    // A new workspace of one terminal pane, registered with `options`; not started yet.
    Uuid openPane(PaneOptions options = {});
    // Appends a workspace holding `panes` (already registered or not) in one pane tab each.
    void addWorkspaceOf(const std::vector<std::vector<Uuid>>& panesPerTab);

    TerminalSession& session(const Uuid& pane) const;
    CLIAgentSessionTracker& tracker(const Uuid& pane) const;
    // Waits until the pane's shell runs and, for an integrated shell, has shown its first prompt.
    void waitForShell(const Uuid& pane) const;
    // Submits a command and waits until its block is finished; returns the pane's blocks.
    const std::vector<Block>& run(const Uuid& pane, const std::string& command) const;
    // Moves the manual clock (and the model's time with it).
    void advance(std::chrono::milliseconds by) { scheduler->advance(by); }
    Date now() const;

    const std::filesystem::path& workFolder() const { return dir.path(); }
    std::filesystem::path recordDirectory() const { return records.path(); }
    // What a fake agent recorded, one line per argument or variable; empty until it ran.
    std::vector<std::string> recorded(const std::string& agent, const std::string& kind) const;
    bool waitForRecord(const std::string& agent) const;

    bool applicationActive = true;

private:
    TempDir dir{"kelvra-panes"};
    TempDir agents{"kelvra-agents"};
    TempDir records{"kelvra-records"};
};

} // namespace kelvra::test
