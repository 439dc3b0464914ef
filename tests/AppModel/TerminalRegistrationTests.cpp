// Registering a terminal pane with the application model: what exists when the call returns, the
// login records and environment the pane gets, its scrollback, its prelaunch step and its launch
// command. Real bash in real pseudo-terminals; accounts through the real accounts model.
#include "TerminalPaneFixture.h"

#include "Terminal/PseudoTerminal.h"
#include "Workspaces/RowName.h"
#include "support/QtWait.h"

#include <QPointer>

#include <QCoro/QCoroTimer>

#include <signal.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

class TerminalRegistration : public test::TerminalPaneTest {
protected:
    std::string lastOutput(const Uuid& pane, const std::string& command) {
        const auto& blocks = run(pane, command);
        return blocks.empty() ? std::string() : blocks.back().plainOutput();
    }
    // The environment the pane's shell was started with, NUL-separated.
    std::string shellEnvironment(const Uuid& pane) {
        return test::readFile("/proc/" + std::to_string(session(pane).pty().childPID()) + "/environ");
    }
};

TEST_F(TerminalRegistration, ReturnsBeforeTheShellStartsWithBothEntriesFiled) {
    const Uuid pane = openPane();
    ASSERT_TRUE(model->terminalSessions().contains(pane));
    ASSERT_TRUE(model->agentTrackers().contains(pane));
    EXPECT_FALSE(session(pane).isShellRunning());
    EXPECT_NE(session(pane).id(), pane);
    EXPECT_EQ(tracker(pane).agent(), std::nullopt);
    waitForShell(pane);
}

struct StartRow {
    std::string name;
    bool native;
    std::optional<std::string> launchCommand;
    bool runningOnReturn;
};

class ShellStart : public TerminalRegistration, public testing::WithParamInterface<StartRow> {};

// A bare native shell is started by the call itself, so that a restored one comes up while the
// window is built; a launch command waits for the caller to finish placing the pane.
TEST_P(ShellStart, BeginsInTheCallOnlyForABareNativeShell) {
    test::PaneOptions options;
    options.nativeTerminal = GetParam().native;
    options.launchCommand = GetParam().launchCommand;
    const Uuid pane = openPane(std::move(options));
    EXPECT_EQ(session(pane).isShellRunning(), GetParam().runningOnReturn);
    waitForShell(pane);
}

INSTANTIATE_TEST_SUITE_P(Panes, ShellStart,
                         testing::Values(StartRow{"BareNative", true, std::nullopt, true},
                                         StartRow{"NativeWithCommand", true, "true", false},
                                         StartRow{"BareIntegrated", false, std::nullopt, false}),
                         [](const auto& row) { return test::rowName(row); });

struct LaunchCommandRow {
    std::string name;
    std::optional<std::string> launchCommand;
    std::string firstCommand; // of the pane's first block
};

class LaunchCommands : public TerminalRegistration, public testing::WithParamInterface<LaunchCommandRow> {};

TEST_P(LaunchCommands, AreTypedIntoTheNewShellAndNothingElseIs) {
    test::PaneOptions options;
    options.launchCommand = GetParam().launchCommand;
    const Uuid pane = openPane(std::move(options));
    waitForShell(pane);
    if (!GetParam().launchCommand)
        run(pane, "true");
    ASSERT_TRUE(test::waitUntil([&] { return !session(pane).blocks().empty() && !session(pane).currentBlock(); }));
    EXPECT_EQ(session(pane).blocks().front().command, GetParam().firstCommand);
}

INSTANTIATE_TEST_SUITE_P(Panes, LaunchCommands,
                         testing::Values(LaunchCommandRow{"PlainShell", std::nullopt, "true"},
                                         LaunchCommandRow{"AgentCommand", "echo launched", "echo launched"}),
                         [](const auto& row) { return test::rowName(row); });

struct ScrollbackRow {
    std::string name;
    bool native;
    std::int64_t restored;
};

class ScrollbackAtLaunch : public TerminalRegistration, public testing::WithParamInterface<ScrollbackRow> {};

TEST_P(ScrollbackAtLaunch, ComesBackOnlyIntoIntegratedPanes) {
    const Uuid pane = Uuid::random();
    std::vector<Block> saved(2);
    for (Block& block : saved) {
        block.command = "echo saved";
        block.workingDirectory = workFolder().string();
        block.startedAt = now();
        block.finishedAt = now();
        block.status = BlockStatus::finished(0);
    }
    model->blockStore().save(pane, saved);

    test::PaneOptions options;
    options.pane = pane;
    options.nativeTerminal = GetParam().native;
    openPane(std::move(options));
    waitForShell(pane);
    EXPECT_EQ(session(pane).restoredBlockCount(), GetParam().restored);
}

INSTANTIATE_TEST_SUITE_P(Panes, ScrollbackAtLaunch,
                         testing::Values(ScrollbackRow{"Integrated", false, 2}, ScrollbackRow{"Native", true, 0}),
                         [](const auto& row) { return test::rowName(row); });

struct SpawnRow {
    std::string name;
    std::string shell;
    bool native;
    bool follows;
};

class SpawnRecord : public TerminalRegistration, public testing::WithParamInterface<SpawnRow> {};

TEST_P(SpawnRecord, FollowsDefaultSwitchesOnlyInIntegratedZshAndBash) {
    ::setenv("SHELL", GetParam().shell.c_str(), 1);
    const AgentAccount work = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    model->agentAccounts().setDefault(AgentAccountSelection::account(work.id), AgentAccountKind::claude);
    test::PaneOptions options;
    options.nativeTerminal = GetParam().native;
    options.accountPins = {{AgentAccountKind::codex, AgentAccountSelection::system()}};
    const Uuid pane = openPane(std::move(options));

    ASSERT_TRUE(model->paneAccountSpawns().contains(pane));
    const PaneAccountSpawn& spawn = model->paneAccountSpawns().at(pane);
    EXPECT_EQ(spawn.followsDefaultSwitches, GetParam().follows);
    EXPECT_EQ(spawn.pinned, (AppModel::AccountPins{{AgentAccountKind::codex, AgentAccountSelection::system()}}));
    EXPECT_EQ(spawn.defaultsAtSpawn, (AppModel::AccountPins{{AgentAccountKind::claude, AgentAccountSelection::account(work.id)},
                                                           {AgentAccountKind::codex, AgentAccountSelection::system()}}));
}

INSTANTIATE_TEST_SUITE_P(Panes, SpawnRecord,
                         testing::Values(SpawnRow{"IntegratedBash", "/bin/bash", false, true},
                                         SpawnRow{"IntegratedZsh", "/bin/zsh", false, true},
                                         SpawnRow{"NativeBash", "/bin/bash", true, false},
                                         SpawnRow{"IntegratedSh", "/bin/sh", false, false}),
                         [](const auto& row) { return test::rowName(row); });

struct IsolationRow {
    std::string name;
    bool isolated;
};

class AccountEnvironment : public TerminalRegistration, public testing::WithParamInterface<IsolationRow> {};

// The pinned login's folder reaches the shell, except in a container, which also loses the pane's
// earlier spawn record.
TEST_P(AccountEnvironment, PinnedLoginReachesTheShellUnlessIsolated) {
    const AgentAccount work = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    const Uuid pane = Uuid::random();
    test::PaneOptions options;
    options.pane = pane;
    options.accountPins = {{AgentAccountKind::claude, AgentAccountSelection::account(work.id)}};
    if (GetParam().isolated) {
        openPane(options);
        ASSERT_TRUE(model->paneAccountSpawns().contains(pane));
        options.isolation = IsolationSpec{"kelvra-iso-0123456789ab", "default", workFolder().string()};
        model->registerTerminal(pane, workFolder().string(), std::nullopt, false, options.isolation,
                                options.accountPins);
    } else {
        openPane(options);
    }
    waitForShell(pane);
    EXPECT_EQ(model->paneAccountSpawns().contains(pane), !GetParam().isolated);
    if (!GetParam().isolated) {
        const std::string shown = lastOutput(pane, "echo \"dir=${CLAUDE_CONFIG_DIR:-none}\"");
        EXPECT_NE(shown.find("dir=" + work.directory), std::string::npos) << shown;
        return;
    }
    // The container's shell reports no commands; what it was started with shows none of the
    // variables a host pane with the same pin gets.
    const std::string environment = shellEnvironment(pane);
    const auto hostPane = model->agentAccounts().launchEnvironment(options.accountPins, {});
    ASSERT_FALSE(hostPane.set.empty());
    for (const auto& [name, value] : hostPane.set)
        EXPECT_EQ(environment.find(name + "=" + value), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Panes, AccountEnvironment,
                         testing::Values(IsolationRow{"HostPane", false}, IsolationRow{"IsolatedPane", true}),
                         [](const auto& row) { return test::rowName(row); });

struct PrelaunchRow {
    std::string name;
    bool movesToSub;
};

class PrelaunchStep : public TerminalRegistration, public testing::WithParamInterface<PrelaunchRow> {};

TEST_P(PrelaunchStep, OutcomeFolderIsWhereTheShellStarts) {
    const auto sub = workFolder() / "worktree";
    std::filesystem::create_directories(sub);
    const std::optional<std::string> moved = GetParam().movesToSub ? std::optional(sub.string()) : std::nullopt;
    auto ran = std::make_shared<int>(0);
    test::PaneOptions options;
    options.prelaunch = [moved, ran]() -> QCoro::Task<TerminalPrelaunchOutcome> {
        ++*ran;
        co_return TerminalPrelaunchOutcome{moved};
    };
    const Uuid pane = openPane(std::move(options));
    waitForShell(pane);
    EXPECT_EQ(*ran, 1);
    const std::string shown = lastOutput(pane, "pwd");
    EXPECT_NE(shown.find(moved.value_or(workFolder().string())), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Panes, PrelaunchStep,
                         testing::Values(PrelaunchRow{"MovesToTheOutcome", true}, PrelaunchRow{"StaysWithoutOne", false}),
                         [](const auto& row) { return test::rowName(row); });

// Registering a pane again ends the shell it had: left running, its exit would later be taken
// for the new shell's.
TEST_F(TerminalRegistration, RegisteringAgainEndsTheEarlierShell) {
    const Uuid pane = openPane();
    waitForShell(pane);
    QPointer<TerminalSession> earlier = &session(pane);
    const pid_t earlierShell = earlier->pty().childPID();

    model->registerTerminal(pane, workFolder().string(), std::nullopt, false, std::nullopt, {});
    EXPECT_NE(&session(pane), earlier.data());
    waitForShell(pane);
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(earlierShell, 0) != 0; })) << "the earlier shell still runs";
    EXPECT_NE(session(pane).pty().childPID(), earlierShell);
}

// A launch superseded while it waited for its prelaunch step never starts its shell.
TEST_F(TerminalRegistration, LaunchSupersededWhileWaitingStartsNoShell) {
    auto release = std::make_shared<std::function<void()>>();
    auto finished = std::make_shared<bool>(false);
    test::PaneOptions options;
    options.prelaunch = [release, finished]() -> QCoro::Task<TerminalPrelaunchOutcome> {
        bool go = false;
        *release = [&go] { go = true; };
        co_await QCoro::sleepFor(0ms);
        while (!go)
            co_await QCoro::sleepFor(5ms);
        *finished = true;
        co_return TerminalPrelaunchOutcome{};
    };
    const Uuid pane = openPane(std::move(options));
    QPointer<TerminalSession> first = &session(pane);
    ASSERT_TRUE(test::waitUntil([&] { return bool(*release); }));
    model->releaseTerminal(pane);
    (*release)();
    ASSERT_TRUE(test::waitUntil([&] { return *finished; }));
    EXPECT_TRUE(first.isNull() || !first->isShellRunning());
}

} // namespace
} // namespace kelvra
