// The closures start-up hands to the models it owns: what they answer while the model lives, that
// they read the settings at each call, and their fixed answers once the model is gone; the
// subscriptions and deferred work that start-up sets up.
#include "StartupFixture.h"
#include "TerminalPaneFixture.h"

#include <unistd.h>

#include "AppModel/StartupHandOvers.h"
#include "Terminal/PseudoTerminal.h"
#include "support/InstalledBuildTree.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using Model = StartupHandOvers::Model;
using test::AppModelTest;
using test::TerminalPaneTest;
// A hand-over made while the model lives, called later; its answer as text ("done" for none).
using Call = std::function<std::string()>;

struct FallbackRow {
    std::string name;
    std::function<Call(Model)> make;
    std::string live;     // empty: not asked while the model lives
    std::string fallback;
};

std::string text(bool value) {
    return value ? "true" : "false";
}

class HandOverFallback : public test::AppModelTest, public testing::WithParamInterface<FallbackRow> {};

TEST_P(HandOverFallback, AnswersItsFallbackOnceTheModelIsGone) {
    AppSettings settings = model->settings();
    settings.appLockBiometricsEnabled = false;
    settings.appLockTimeoutMinutes = 20;
    model->setSettings(settings);
    const Call call = GetParam().make(Model(model.get()));
    if (!GetParam().live.empty()) {
        EXPECT_EQ(call(), GetParam().live);
    }
    model.reset();
    EXPECT_EQ(call(), GetParam().fallback);
}

Call answering(std::function<void()> action) {
    return [action = std::move(action)] {
        action();
        return std::string("done");
    };
}

INSTANTIATE_TEST_SUITE_P(
    Closures, HandOverFallback,
    testing::Values(
        FallbackRow{"OpenTerminal",
                    [](Model m) -> Call {
                        auto open = StartupHandOvers::agentAccounts(m).openTerminal;
                        return [open] { return std::string(open("Sign in", "true") ? "pane" : "none"); };
                    },
                    "", "none"},
        FallbackRow{"IsTerminalBusy",
                    [](Model m) -> Call {
                        auto busy = StartupHandOvers::agentAccounts(m).isTerminalBusy;
                        return [busy] { return text(busy(Uuid::random())); };
                    },
                    "false", "false"},
        FallbackRow{"CloseTerminal",
                    [](Model m) {
                        return answering([close = StartupHandOvers::agentAccounts(m).closeTerminal] { close(Uuid::random()); });
                    },
                    "done", "done"},
        FallbackRow{"SignInFinished",
                    [](Model m) {
                        return answering([finished = StartupHandOvers::agentAccounts(m).onSignInFinished] {
                            finished(AgentAccount{}, AgentAccountStatus{});
                        });
                    },
                    "", "done"},
        FallbackRow{"AccountsChanged",
                    [](Model m) { return answering(StartupHandOvers::agentAccounts(m).onAccountsChanged); }, "done",
                    "done"},
        FallbackRow{"BiometricsEnabled",
                    [](Model m) -> Call {
                        return [enabled = StartupHandOvers::appLock(m).biometricsEnabled] { return text(enabled()); };
                    },
                    "false", "true"},
        FallbackRow{"TimeoutMinutes",
                    [](Model m) -> Call {
                        return [minutes = StartupHandOvers::appLock(m).timeoutMinutes] {
                            return std::to_string(minutes());
                        };
                    },
                    "20", "5"},
        FallbackRow{"AgentsWorking",
                    [](Model m) -> Call {
                        return [working = StartupHandOvers::appLock(m).agentsWorking] { return text(working()); };
                    },
                    "false", "false"},
        FallbackRow{"OnLock", [](Model m) { return answering(StartupHandOvers::appLock(m).onLock); }, "done", "done"},
        FallbackRow{"OnUnlock", [](Model m) { return answering(StartupHandOvers::appLock(m).onUnlock); }, "", "done"},
        FallbackRow{"NotificationClick",
                    [](Model m) {
                        return answering([click = StartupHandOvers::notificationClick(m)] { click(Uuid::random()); });
                    },
                    "done", "done"},
        FallbackRow{"ReleaseStaged",
                    [](Model m) {
                        return answering([staged = StartupHandOvers::releaseStaged(m)] { staged(PendingRelease{}); });
                    },
                    "", "done"}),
    [](const auto& row) { return row.param.name; });

TEST_F(AppModelTest, TheLockReadsItsSettingsAtEachCall) {
    const StartupHandOvers::AppLock lock = StartupHandOvers::appLock(model.get());
    AppSettings settings = model->settings();
    settings.appLockBiometricsEnabled = true;
    settings.appLockTimeoutMinutes = 5;
    model->setSettings(settings);
    EXPECT_TRUE(lock.biometricsEnabled());
    EXPECT_EQ(lock.timeoutMinutes(), 5);
    settings.appLockBiometricsEnabled = false;
    settings.appLockTimeoutMinutes = 60;
    model->setSettings(settings);
    EXPECT_FALSE(lock.biometricsEnabled());
    EXPECT_EQ(lock.timeoutMinutes(), 60);
}

TEST_F(AppModelTest, AClickedNotificationFocusesItsPane) {
    model->addWorkspace(test::workspaceWithPanes({1}));
    model->addWorkspace(test::workspaceWithPanes({1, 2}));
    const auto& target = model->tabs()[1]->paneTabs()[1];
    const Uuid pane = target.paneTree.leafIds().front();
    model->setActiveTabIndex(0);
    StartupHandOvers::notificationClick(model.get())(pane);
    EXPECT_EQ(model->activeTabIndex(), 1);
    EXPECT_EQ(model->tabs()[1]->activePaneTabIndex(), 1);
    EXPECT_EQ(model->tabs()[1]->focusedPaneID(), pane);
}

// The name of the program leading the terminal's foreground process group.
std::string foregroundProgram(const TerminalSession& session) {
    const pid_t group = ::tcgetpgrp(session.pty().masterFD());
    std::string name = group > 0 ? test::readFile("/proc/" + std::to_string(group) + "/comm") : "";
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// The foreground process group of the pane's terminal against the shell's: a program the shell
// runs takes the terminal, and the shell at its prompt has it back.
TEST_F(TerminalPaneTest, ATerminalIsBusyOnlyWhileAProgramHoldsItsForeground) {
    const auto busy = StartupHandOvers::agentAccounts(model.get()).isTerminalBusy;
    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "true"); // the shell is at its prompt
    // The prompt's own hooks may hold the terminal for a moment around each prompt.
    EXPECT_TRUE(test::waitUntil([&] { return !busy(pane); }));
    session(pane).submit("sleep 120");
    EXPECT_TRUE(test::waitUntil([&] { return busy(pane) && foregroundProgram(session(pane)) == "sleep"; }));
    session(pane).sendRaw("\x03");
    EXPECT_TRUE(test::waitUntil([&] { return !session(pane).currentBlock() && !busy(pane); }));
    EXPECT_FALSE(busy(Uuid::random()));
}

TEST_F(TerminalPaneTest, ASignInTerminalOpensAsAnAutomationWorkspaceAndClosesAsAPane) {
    const auto callbacks = StartupHandOvers::agentAccounts(model.get());
    const auto pane = callbacks.openTerminal("Sign in", "sleep 120");
    ASSERT_TRUE(pane);
    ASSERT_TRUE(model->locatePane(*pane));
    waitForShell(*pane);
    EXPECT_EQ(session(*pane).workingDirectory(), DataPaths::homeDirectory().string());
    EXPECT_TRUE(test::waitUntil([&] { return callbacks.isTerminalBusy(*pane); }));
    callbacks.closeTerminal(*pane);
    EXPECT_FALSE(model->locatePane(*pane));
    EXPECT_FALSE(model->terminalSessions().find(*pane));
}

using test::StartupTest;

// Agent command lines that answer every question with a failure, first on PATH, so that accounts
// can be added.
class AccountsStartupTest : public StartupTest {
protected:
    AccountsStartupTest() {
        for (const char* name : {"claude", "codex"}) {
            const auto script = agents.write(name, "#!/bin/sh\nexit 1\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
    }

    test::TempDir agents{"kelvra-agents"};
    test::ScopedEnv path{"PATH", (agents.path().string() + ":" + std::getenv("PATH")).c_str()};
};

// Repeats of the accounts state, and the state current at the subscription, announce nothing.
TEST_F(AccountsStartupTest, TheAccountsStateAnnouncesOnlyRealChanges) {
    launch();
    int changes = 0;
    QObject::connect(model.get(), &AppModel::willChange, [&] { ++changes; });
    emit model->agentAccounts().stateChanged();
    EXPECT_EQ(changes, 0);
    model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    EXPECT_EQ(changes, 1);
    emit model->agentAccounts().stateChanged();
    EXPECT_EQ(changes, 1);
}

// Stored accounts are provisioned and probed again 3 s after launch; without accounts nothing is.
TEST_F(AccountsStartupTest, StoredAccountsAreReprovisionedAndProbedThreeSecondsAfterLaunch) {
    launch();
    const AgentAccount account = model->agentAccounts().addAccount(AgentAccountKind::codex, "Work");
    model.reset();
    std::filesystem::remove_all(account.directory);

    launch();
    scheduler->advance(std::chrono::milliseconds(2999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(account.directory));
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::is_directory(account.directory); }));
    EXPECT_TRUE(test::waitUntil([&] { return model->agentAccounts().statuses().contains(account.id); }));
}

TEST_F(StartupTest, WithoutStoredAccountsNothingIsProbedAfterLaunch) {
    launch();
    int probed = 0;
    QObject::connect(&model->agentAccounts(), &AgentAccountsModel::statusesChanged, [&] { ++probed; });
    scheduler->advance(std::chrono::seconds(10));
    QCoreApplication::processEvents();
    EXPECT_EQ(probed, 0);
}

// A release the updater installed in the background: one notice offering the restart.
TEST_F(StartupTest, AStagedReleaseOffersARestart) {
    const test::InstalledBuildTree tree({"100", "aaa111", "1.4.1"});
    PendingRelease release;
    release.version = "1.5";
    release.tag = "v1.5.0";
    StartupServices services;
    services.makeReleaseUpdater = [&](const ReleaseUpdaterConfiguration& configuration) {
        auto feed = [release]() -> QCoro::Task<ReleaseCheckOutcome> {
            co_return ReleaseCheckOutcome::Staged{release};
        };
        return std::make_unique<ReleaseUpdater>(configuration,
                                                ApplicationBundle(QString::fromStdString(tree.launcher().string())),
                                                feed, scheduler);
    };
    launch(std::move(services));
    ASSERT_TRUE(model->releaseUpdater().isEnabled());
    EXPECT_TRUE(model->toasts().empty());
    scheduler->advance(ReleaseUpdaterConfiguration{}.launchDelay);
    ASSERT_TRUE(test::waitUntil([&] { return !model->toasts().empty(); }));
    ASSERT_EQ(model->toasts().size(), 1u);
    const Toast& notice = model->toasts()[0];
    EXPECT_EQ(notice.text, "Kelvra 1.5 is ready");
    EXPECT_EQ(notice.detail, "Restart to finish updating.");
    EXPECT_EQ(notice.kind, ToastKind::success);
    ASSERT_TRUE(notice.action);
    EXPECT_EQ(notice.action->label, "Restart");
    EXPECT_FALSE(notice.action->prominent);
}

} // namespace
} // namespace kelvra
