// What a running terminal pane feeds into the application model through the hooks registration
// sets: finished commands and typed lines into the history and the pane command log, prompts into
// the log, colour queries answered from the theme, pane names from the pool, the paste setting.
// Real bash and zsh in real pseudo-terminals; agents are fake scripts on PATH; hook events arrive
// as OSC 777 sequences through the session's own parser.
#include "TerminalPaneFixture.h"

#include "LayoutFileProbe.h"

#include "Agents/AgentPaneNames.h"
#include "Terminal/PseudoTerminal.h"
#include "Workspaces/RowName.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

#include <termios.h>

#include <fstream>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Entry = PaneCommandLog::Entry;
using test::hookEvent;

class SessionHooks : public test::TerminalPaneTest {
protected:
    std::vector<Entry> logged(const Uuid& pane, PaneCommandLog::Kind kind) const {
        return model->paneCommandLog().entries(PaneCommandLog::Scope::of(pane), kind);
    }
    bool inHistory(const std::string& command) const {
        const auto& entries = model->history().entries();
        return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.command == command; });
    }
    // A pane running a fake agent, once the agent has started.
    Uuid agentPane(CLIAgent agent = CLIAgent::claude) {
        const std::string command(agent.commandPrefix());
        test::PaneOptions options;
        options.launchCommand = command;
        const Uuid pane = openPane(std::move(options));
        EXPECT_TRUE(waitForRecord(command)) << "the fake agent never ran";
        EXPECT_EQ(tracker(pane).agent(), agent);
        return pane;
    }
};

// The layout stores each pane's folder, and quitting writes only saves that are pending: a "cd"
// schedules a save of its own, so the pane comes back where it was.
TEST_F(SessionHooks, ADirectoryChangeIsSavedInTheLayout) {
    const Uuid pane = openPane();
    waitForShell(pane);
    test::LayoutFileProbe probe(*model, *scheduler);
    probe.settle();
    const auto elsewhere = workFolder() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    run(pane, "cd elsewhere");
    ASSERT_TRUE(test::waitUntil([&] { return session(pane).workingDirectory() == elsewhere.string(); }));

    const Json file = probe.settledFile();
    ASSERT_FALSE(file.is_null()) << "the directory change scheduled no save";
    const std::string text = file.dump();
    EXPECT_NE(text.find(elsewhere.string()), std::string::npos) << text;
}

class FinishedCommands : public SessionHooks, public testing::WithParamInterface<std::string> {};

TEST_P(FinishedCommands, ReachTheHistoryAndThePaneCommandLog) {
    ::setenv("SHELL", GetParam().c_str(), 1);
    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "sh -c 'exit 3'");

    EXPECT_TRUE(inHistory("sh -c 'exit 3'"));
    const auto commands = logged(pane, PaneCommandLog::Kind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front().command, "sh -c 'exit 3'");
    EXPECT_EQ(commands.front().exitCode, 3);
    EXPECT_TRUE(commands.front().duration);
    EXPECT_EQ(commands.front().workingDirectory, workFolder().string());
}

INSTANTIATE_TEST_SUITE_P(Shells, FinishedCommands, testing::Values("/bin/bash", "/bin/zsh"),
                         [](const auto& row) { return row.param == "/bin/bash" ? "Bash" : "Zsh"; });

// A native terminal has no integration of ours; the user's own prompt reports each command's end
// (OSC 133 D), and the pane reads the typed line off the screen.
class NativeLines : public SessionHooks {
protected:
    Uuid nativePane(const std::optional<std::string>& launchCommand = std::nullopt) {
        std::ofstream(test::testHome() / ".bash_profile")
            << "PATH=\"$KELVRA_TEST_AGENTS:$PATH\"\nPS1='ready> '\n"
            << "PROMPT_COMMAND='printf \"\\033]133;D;%s\\007\" $?'\n";
        test::PaneOptions options;
        options.nativeTerminal = true;
        options.launchCommand = launchCommand;
        const Uuid pane = openPane(std::move(options));
        waitForShell(pane);
        if (!launchCommand)
            waitForPrompt(pane);
        return pane;
    }
    void waitForPrompt(const Uuid& pane) const {
        ASSERT_TRUE(test::waitUntil([&] { return session(pane).programScreenText().find("ready>") != std::string::npos; }));
    }
    bool readsHidden(const Uuid& pane) const {
        termios modes{};
        return ::tcgetattr(session(pane).pty().masterFD(), &modes) == 0 && (modes.c_lflag & ICANON) &&
               !(modes.c_lflag & ECHO);
    }
};

TEST_F(NativeLines, TypedLineIsLoggedAndCompletedByItsExitCode) {
    const Uuid pane = nativePane();
    session(pane).sendRaw("sh -c 'exit 4'\r");
    ASSERT_TRUE(test::waitUntil([&] {
        const auto commands = logged(pane, PaneCommandLog::Kind::command);
        return !commands.empty() && commands.front().exitCode;
    }));
    const auto commands = logged(pane, PaneCommandLog::Kind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front().command, "sh -c 'exit 4'");
    EXPECT_EQ(commands.front().exitCode, 4);
    EXPECT_TRUE(inHistory("sh -c 'exit 4'"));
}

TEST_F(NativeLines, LineTypedIntoAPasswordPromptIsNeitherLoggedNorRemembered) {
    const Uuid pane = nativePane();
    session(pane).sendRaw("read -rs secret; echo \"read ${#secret}\"\r");
    ASSERT_TRUE(test::waitUntil([&] { return readsHidden(pane); }));
    session(pane).sendRaw("hunter2\r");
    ASSERT_TRUE(test::waitUntil([&] { return session(pane).programScreenText().find("read 7") != std::string::npos; }));
    for (const Entry& entry : model->paneCommandLog().entries())
        EXPECT_EQ(entry.command.find("hunter2"), std::string::npos);
    EXPECT_FALSE(inHistory("hunter2"));
    EXPECT_TRUE(inHistory("read -rs secret; echo \"read ${#secret}\""));
}

TEST_F(NativeLines, LineTypedToARunningAgentBelongsToTheAgent) {
    const Uuid pane = nativePane("claude");
    ASSERT_TRUE(waitForRecord("claude"));
    ASSERT_EQ(tracker(pane).agent(), CLIAgent::claude);
    session(pane).sendRaw("hello agent\r");
    advance(1s);
    for (const Entry& entry : model->paneCommandLog().entries())
        EXPECT_NE(entry.command, "hello agent");
    EXPECT_FALSE(inHistory("hello agent"));
}

struct PromptRow {
    std::string name;
    std::chrono::seconds confirmedAfter;
    std::vector<std::string> expected; // newest first
};

class Prompts : public SessionHooks, public testing::WithParamInterface<PromptRow> {};

TEST_P(Prompts, TypedPromptIsReplacedByTheAgentsOwnWithinThirtySeconds) {
    const Uuid pane = agentPane();
    CLIAgentSessionTracker& agent = tracker(pane);
    agent.keystroke(PromptKeystroke::typed("fix teh bug"), true);
    agent.keystroke(PromptKeystroke::of(PromptKeystroke::Kind::submit), true);
    advance(GetParam().confirmedAfter);
    session(pane).consume(hookEvent("prompt_submit", "fix the bug"));

    std::vector<std::string> prompts;
    for (const Entry& entry : logged(pane, PaneCommandLog::Kind::prompt)) {
        prompts.push_back(entry.command);
        EXPECT_EQ(entry.agent, CLIAgent::claude);
    }
    EXPECT_EQ(prompts, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Panes, Prompts,
                         testing::Values(PromptRow{"ConfirmedAfterTenSeconds", 10s, {"fix the bug"}},
                                         PromptRow{"ConfirmedAfterFortySeconds", 40s, {"fix the bug", "fix teh bug"}}),
                         [](const auto& row) { return test::rowName(row); });

struct CodexSignalRow {
    std::string name;
    std::vector<std::string> output; // what Codex prints, in order
    bool applicationActive;
    bool unseen;
};

class CodexSignals : public SessionHooks, public testing::WithParamInterface<CodexSignalRow> {};

// Codex reports its turns through its window title, or a plain notification when its title says
// nothing; a turn that ends while its pane is not in view stays unseen.
TEST_P(CodexSignals, EndOfATurnReachesTheTrackerAndTheStateCounter) {
    const Uuid pane = agentPane(CLIAgent::codex);
    tracker(pane).keystroke(PromptKeystroke::typed("go"), true);
    applicationActive = GetParam().applicationActive;
    advance(1s);
    const std::int64_t generation = model->agentStateGeneration();
    for (const std::string& bytes : GetParam().output)
        session(pane).consume(bytes);
    advance(AppModel::agentStateBumpDelay);
    EXPECT_TRUE(tracker(pane).status().isSuccess());
    EXPECT_EQ(tracker(pane).hasUnseenCompletion(), GetParam().unseen);
    EXPECT_GT(model->agentStateGeneration(), generation);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, CodexSignals,
    testing::Values(CodexSignalRow{"TitleTurnEndsInTheBackground",
                                   {"\x1b]0;codex | Working\x07", "\x1b]2;codex | Ready\x07"}, false, true},
                    CodexSignalRow{"TitleTurnEndsOnScreen",
                                   {"\x1b]0;codex | Working\x07", "\x1b]2;codex | Ready\x07"}, true, false},
                    CodexSignalRow{"NotificationEndsTheTurnInTheBackground", {"\x1b]9;Task finished\x07"}, false, true}),
    [](const auto& row) { return test::rowName(row); });

class ColourQueries : public SessionHooks, public testing::WithParamInterface<std::string> {};

TEST_P(ColourQueries, AreAnsweredWithTheThemesColours) {
    model->setTheme(Theme::named(GetParam()));
    const auto script = workFolder() / "ask.sh";
    std::ofstream(script) << R"(saved=$(stty -g); stty -echo -icanon
for code in 10 11; do printf '\033]%s;?\033\\' "$code"; IFS= read -r -s -t 5 -d '\' reply; echo "$code=${reply#*;}"; done
stty "$saved"
)";
    const Uuid pane = openPane();
    waitForShell(pane);
    const std::string output = run(pane, "bash ask.sh").back().plainOutput();
    const Theme& theme = model->theme();
    for (const auto& [code, color] : {std::pair{"10", theme.foreground}, std::pair{"11", theme.background}}) {
        unsigned red = 0, green = 0, blue = 0;
        const auto at = output.find(std::string(code) + "=rgb:");
        ASSERT_NE(at, std::string::npos) << output;
        ASSERT_EQ(std::sscanf(output.c_str() + at + 7, "%4x/%4x/%4x", &red, &green, &blue), 3) << output;
        EXPECT_NEAR(red / 65535.0, color.red, 1e-4) << code;
        EXPECT_NEAR(green / 65535.0, color.green, 1e-4) << code;
        EXPECT_NEAR(blue / 65535.0, color.blue, 1e-4) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ColourQueries,
                         testing::Values(Theme::bundled().front().name, Theme::bundled().back().name),
                         [](const auto& row) { return row.index == 0 ? "First" : "Last"; });

TEST_F(SessionHooks, PastedPlaceholdersExpandAsTheSettingSays) {
    const Uuid pane = openPane();
    for (const bool expand : {false, true}) {
        AppSettings settings = model->settings();
        settings.expandCollapsedPastes = expand;
        model->setSettings(settings);
        EXPECT_EQ(session(pane).inputPath().expandsCollapsedPastes(), expand);
    }
}

TEST_F(SessionHooks, AgentPanesAreNamedFromThePoolWithoutRepeats) {
    const Uuid first = agentPane();
    std::filesystem::remove(recordDirectory() / "claude.args");
    const Uuid second = agentPane();
    const auto& pool = AgentPaneNames::names();
    std::set<std::string> names;
    for (const Uuid& pane : {first, second}) {
        ASSERT_TRUE(tracker(pane).paneName());
        const std::string name = tracker(pane).paneName()->toStdString();
        EXPECT_NE(std::find(pool.begin(), pool.end(), name), pool.end()) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 2u);
}

} // namespace
} // namespace kelvra
