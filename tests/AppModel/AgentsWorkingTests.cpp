// Whether any pane's agent is working, and the app lock's idle check that asks it.
#include "LockAndAccountFixture.h"

#include "Workspaces/RowName.h"

#include <functional>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

// 2026-03-01T00:00:00Z, the trackers' and the lock's fixed start.
constexpr Date kWorkingClockStart{std::chrono::seconds(1772323200)};

CLIAgentEvent workingHookEvent(CLIAgentEventType type) {
    CLIAgentEvent event;
    event.type = type;
    return event;
}

struct WorkingRow {
    std::string name;
    std::function<void(CLIAgentSessionTracker&)> steps; // none: no agent pane at all
    std::chrono::milliseconds askedAfter;
    bool working;
};

class HasWorkingAgentTest : public test::AppModelTest, public testing::WithParamInterface<WorkingRow> {};

TEST_P(HasWorkingAgentTest, AnswersForTheAgentPanesAtTheGivenTime) {
    const auto clock = [] { return kWorkingClockStart; };
    // A plain shell beside the agent never counts.
    model->agentTrackers().insert(Uuid::random(), std::make_unique<CLIAgentSessionTracker>(clock));
    if (GetParam().steps)
        GetParam().steps(
            model->agentTrackers().insert(Uuid::random(), std::make_unique<CLIAgentSessionTracker>(clock)));
    EXPECT_EQ(model->hasWorkingAgent(kWorkingClockStart + GetParam().askedAfter), GetParam().working);
}

void promptedByOutput(CLIAgentSessionTracker& tracker) {
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.commandSubmitted(QStringLiteral("explain this"));
    tracker.outputReceived("thinking…");
}

INSTANTIATE_TEST_SUITE_P(
    Agents, HasWorkingAgentTest,
    testing::Values(WorkingRow{"noAgentPane", {}, 0ms, false},
                    WorkingRow{"agentWithoutPrompt",
                               [](CLIAgentSessionTracker& agentPane) {
                                   agentPane.commandSubmitted(QStringLiteral("claude"));
                               },
                               0ms, false},
                    WorkingRow{"hookDrivenTurnAnHourOn",
                               [](CLIAgentSessionTracker& agentPane) {
                                   agentPane.commandSubmitted(QStringLiteral("claude"));
                                   agentPane.apply(workingHookEvent(CLIAgentEventType::promptSubmit));
                               },
                               3600s, true},
                    WorkingRow{"hookDrivenTurnStopped",
                               [](CLIAgentSessionTracker& agentPane) {
                                   agentPane.commandSubmitted(QStringLiteral("claude"));
                                   agentPane.apply(workingHookEvent(CLIAgentEventType::promptSubmit));
                                   agentPane.apply(workingHookEvent(CLIAgentEventType::stop));
                               },
                               0ms, false},
                    WorkingRow{"outputTwoSecondsAgo", promptedByOutput, 2000ms, true},
                    WorkingRow{"outputLongerAgo", promptedByOutput, 2100ms, false}),
    [](const auto& row) { return test::rowName(row); });

using AgentsWorkingLock = test::LockAndAccountTest;

// The real lock on a manual clock: while an agent works the idle time-out never runs out, and it
// runs whole again from the agent's last working check.
TEST_F(AgentsWorkingLock, AWorkingAgentHoldsTheIdleLockOffUntilItsTurnEnds) {
    Date now = kWorkingClockStart;
    model->setClock([&now] { return now; });
    const AppLockStore store(lockDir.path() / "app_lock.json", 1000);
    ASSERT_TRUE(store.setPassword(password));
    auto appLock = std::make_unique<AppLockController>(store, false, [&now] { return now; });
    ASSERT_EQ(appLock->unlock(password), std::nullopt);
    model->setAppLock(std::move(appLock));
    model->installAppLockCallbacks();
    auto& tracker = model->agentTrackers().insert(
        Uuid::random(), std::make_unique<CLIAgentSessionTracker>([&now] { return now; }));
    tracker.commandSubmitted(QStringLiteral("claude"));
    tracker.apply(workingHookEvent(CLIAgentEventType::promptSubmit));

    for (int check = 0; check < 80; ++check) { // twenty minutes of checks
        now += AppLockController::idleCheckInterval;
        lock().lockIfIdle();
    }
    EXPECT_EQ(lock().phase(), AppLockController::Phase::unlocked);

    tracker.apply(workingHookEvent(CLIAgentEventType::stop));
    now += AppLockController::timeoutFor(5) - 1s;
    lock().lockIfIdle();
    EXPECT_EQ(lock().phase(), AppLockController::Phase::unlocked);
    now += 1s;
    lock().lockIfIdle();
    EXPECT_EQ(lock().phase(), AppLockController::Phase::locked);
}

} // namespace
} // namespace kelvra
