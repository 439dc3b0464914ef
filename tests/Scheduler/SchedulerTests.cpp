// The event-loop scheduler on real Qt timers (what runs, and in which order; never how soon),
// and the one-slot task over it, driven by the manual scheduler.
#include "Scheduler/ScheduledTask.h"
#include "Scheduler/Scheduler.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <string>
#include <vector>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds. Only called while a timer is pending, so every wait
// ends with a timer firing.
template <typename Done>
void runEventLoopUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

class EventLoopSchedulerTest : public ::testing::Test {
protected:
    std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop();
    std::vector<std::string> ran;

    Scheduler::Handle add(std::chrono::milliseconds delay, std::string name) {
        return scheduler->schedule(delay, [this, name] { ran.push_back(name); });
    }
};

TEST_F(EventLoopSchedulerTest, RunsEachActionOnceInTheOrderTheyFallDue) {
    add(60ms, "late");
    add(0ms, "now");
    add(20ms, "soon");
    runEventLoopUntil([&] { return ran.size() == 3; });
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "soon", "late"}));
    add(0ms, "fence");
    runEventLoopUntil([&] { return ran.size() == 4; });
    EXPECT_EQ(ran.back(), "fence");
}

TEST_F(EventLoopSchedulerTest, CancelledActionNeverRunsAndUnknownHandlesAreIgnored) {
    const Scheduler::Handle cancelled = add(0ms, "cancelled");
    add(30ms, "kept");
    EXPECT_NE(cancelled, 0u);
    scheduler->cancel(cancelled);
    scheduler->cancel(cancelled);
    scheduler->cancel(cancelled + 1000);
    runEventLoopUntil([&] { return !ran.empty(); });
    EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

TEST_F(EventLoopSchedulerTest, AnActionMayCancelAndScheduleOtherWork) {
    Scheduler::Handle self = 0;
    const Scheduler::Handle later = add(50ms, "later");
    self = scheduler->schedule(0ms, [&] {
        ran.push_back("first");
        scheduler->cancel(self); // its own handle: already done
        scheduler->cancel(later);
        add(100ms, "scheduled from the action");
    });
    runEventLoopUntil([&] { return ran.size() == 2; });
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "scheduled from the action"}));
}

class ScheduledTaskTest : public ::testing::Test {
protected:
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    std::vector<std::string> ran;

    std::function<void()> record(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
};

TEST_F(ScheduledTaskTest, StartingAgainReplacesTheWaitingActionAndItsTime) {
    ScheduledTask task(scheduler);
    task.start(200ms, record("first"));
    scheduler->advance(150ms);
    task.start(200ms, record("second"));
    EXPECT_EQ(scheduler->pendingCount(), 1u);
    scheduler->advance(199ms);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(task.isPending());
    scheduler->advance(1ms);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_FALSE(task.isPending());
}

TEST_F(ScheduledTaskTest, CancelAndDestructionForgetTheAction) {
    {
        ScheduledTask task(scheduler);
        task.start(10ms, record("cancelled"));
        task.cancel();
        EXPECT_FALSE(task.isPending());
        task.start(10ms, record("destroyed"));
    }
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(1s);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ScheduledTaskTest, TheActionMayStartItsTaskAgain) {
    ScheduledTask task(scheduler);
    int runs = 0;
    std::function<void()> tick = [&] {
        EXPECT_FALSE(task.isPending());
        if (++runs < 3)
            task.start(10ms, tick);
    };
    task.start(10ms, tick);
    scheduler->advance(100ms);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(task.isPending());
}

TEST_F(ScheduledTaskTest, ANewSchedulerTakesOverAndTheOldOneIsLeftEmpty) {
    ScheduledTask task(scheduler);
    task.start(10ms, record("on the old one"));
    auto replacement = std::make_shared<test::ManualScheduler>();
    task.setScheduler(replacement);
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    task.start(10ms, record("on the new one"));
    scheduler->advance(1s);
    EXPECT_TRUE(ran.empty());
    replacement->advance(10ms);
    EXPECT_EQ(ran, std::vector<std::string>{"on the new one"});
}

} // namespace
} // namespace kelvra
