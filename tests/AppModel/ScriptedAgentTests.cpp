// The scripted stand-in for Claude Code that the end-to-end journeys put on PATH, run here in a real
// pane of the application model with Claude Code's hooks installed by our own installer: its hook
// commands reach the pane through /dev/tty and must move the pane's tracker as Claude Code's do.
#include "TerminalPaneFixture.h"

#include "Agents/AgentEventHooksInstaller.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using test::waitUntil;

class ScriptedAgent : public test::TerminalPaneTest {
protected:
    fs::path transcripts() const { return test::testHome() / ".claude" / "e2e-agent"; }

    // What the agent wrote to its transcript, every record of every run.
    std::vector<nlohmann::json> transcript() const {
        std::vector<nlohmann::json> records;
        std::error_code error;
        for (const auto& file : fs::directory_iterator(transcripts(), error)) {
            if (file.path().extension() != ".jsonl")
                continue;
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);)
                if (auto record = nlohmann::json::parse(line, nullptr, false); !record.is_discarded())
                    records.push_back(std::move(record));
        }
        return records;
    }
    bool transcribed(const std::string& kind) const {
        const auto records = transcript();
        return std::any_of(records.begin(), records.end(), [&](const auto& record) { return record["kind"] == kind; });
    }
    std::optional<fs::path> holdGate() const {
        std::error_code error;
        for (const auto& file : fs::directory_iterator(transcripts(), error))
            if (file.path().extension() == ".hold")
                return file.path();
        return std::nullopt;
    }

    Uuid startAgent(bool withHooks = true) {
        if (withHooks) {
            const auto installed = AgentEventHooksInstaller::installClaudeHooks(test::testHome() / ".claude" / "settings.json");
            EXPECT_TRUE(installed.installed) << installed.message;
        }
        test::PaneOptions options;
        options.launchCommand = std::string(KELVRA_SCRIPTED_AGENT) + " --dangerously-skip-permissions";
        const Uuid pane = openPane(std::move(options));
        EXPECT_TRUE(waitUntil([&] { return transcribed("start"); })) << "the scripted agent never started";
        EXPECT_TRUE(waitUntil([&] { return session(pane).programScreenText().find("> ") != std::string::npos; }));
        EXPECT_EQ(tracker(pane).agent(), CLIAgent::claude);
        return pane;
    }
};

// One prompt that thinks, asks for permission and ends its turn: working, waiting for the user,
// working again once answered, done.
TEST_F(ScriptedAgent, HookEventsWalkThePaneThroughWorkingWaitingAndDone) {
    const Uuid pane = startAgent();
    CLIAgentSessionTracker& agent = tracker(pane);
    session(pane).submit("hold then ask");

    ASSERT_TRUE(waitUntil([&] { return holdGate().has_value(); })) << session(pane).programScreenText();
    ASSERT_TRUE(waitUntil([&] { return agent.isEventDriven(); }));
    EXPECT_TRUE(agent.status().isInProgress());
    EXPECT_TRUE(agent.isWorking(now()));
    {
        const int gate = ::open(holdGate()->c_str(), O_WRONLY);
        ASSERT_GE(gate, 0);
        ASSERT_EQ(::write(gate, "go\n", 3), 3);
        ::close(gate);
    }

    ASSERT_TRUE(waitUntil([&] { return agent.status().isBlocked(); })) << session(pane).programScreenText();
    EXPECT_EQ(agent.status().message, QStringLiteral("Waiting for permission"));
    session(pane).sendRaw("1");

    ASSERT_TRUE(waitUntil([&] { return agent.status().isSuccess(); })) << session(pane).programScreenText();
    EXPECT_TRUE(fs::exists(workFolder() / "approved.txt"));
    const auto records = transcript();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const auto& record) { return record["kind"] == "prompt" && record["text"] == "hold then ask"; }));
}

// Without hooks the agent prints its permission question and the tracker falls back on the words
// on the screen.
TEST_F(ScriptedAgent, WithoutHooksThePermissionQuestionOnScreenBlocksThePane) {
    const Uuid pane = startAgent(false);
    CLIAgentSessionTracker& agent = tracker(pane);
    session(pane).submit("ask");
    ASSERT_TRUE(waitUntil([&] { return agent.status().isBlocked(); })) << session(pane).programScreenText();
    EXPECT_FALSE(agent.isEventDriven());
    session(pane).sendRaw("2");
    ASSERT_TRUE(waitUntil([&] { return transcribed("permission"); }));
    EXPECT_FALSE(fs::exists(workFolder() / "approved.txt"));
}

// The agent's Bash tool runs a command in the pane's folder, as the crew journey relies on.
TEST_F(ScriptedAgent, RunsACommandAsItsToolAndEndsTheTurn) {
    const Uuid pane = startAgent();
    session(pane).submit("run: pwd; echo tool-ran");
    ASSERT_TRUE(waitUntil([&] { return tracker(pane).status().isSuccess() && transcribed("tool"); }))
        << session(pane).programScreenText();
    const auto records = transcript();
    const auto tool = std::find_if(records.begin(), records.end(), [](const auto& record) { return record["kind"] == "tool"; });
    ASSERT_NE(tool, records.end());
    EXPECT_EQ((*tool)["output"], fs::canonical(workFolder()).string() + "\ntool-ran\n");
    EXPECT_EQ((*tool)["exitCode"], 0);
}

} // namespace
} // namespace kelvra
