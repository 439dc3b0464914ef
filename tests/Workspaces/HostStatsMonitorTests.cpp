// The monitor's sampling rules on a scripted tree and clock, then on real busy children.
#include "Workspaces/HostStatsMonitor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>

#include "support/ManualScheduler.h"
#include "support/QtWait.h"
#include "support/SpawnedProcesses.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Tree = HostProcessStats::TreeSample;
using test::ManualScheduler;
using test::SpawnedProcesses;
using test::waitUntil;

// A tree whose CPU total the test scripts; the clock is the manual scheduler's.
class ScriptedMonitor : public testing::Test {
public:
    ScriptedMonitor()
        : monitor(scheduler, [this] { return std::chrono::nanoseconds(scheduler->now()) + clockOffset; },
                  [this]() -> std::optional<Tree> {
                      ++samples;
                      if (!readable)
                          return std::nullopt;
                      return Tree{cpuSeconds, footprint, count};
                  }) {}

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::chrono::nanoseconds clockOffset{0};
    double cpuSeconds = 10;
    std::uint64_t footprint = 1000;
    int count = 1;
    bool readable = true;
    int samples = 0;
    HostStatsMonitor monitor;
};

TEST_F(ScriptedMonitor, FirstSamplePublishesFootprintAndCountButNoPercent) {
    int footprintSignals = 0;
    QObject::connect(&monitor, &HostStatsMonitor::footprintBytesChanged, [&] { ++footprintSignals; });
    monitor.start();
    EXPECT_EQ(monitor.footprintBytes(), 1000u);
    EXPECT_EQ(monitor.processCount(), 1);
    EXPECT_FALSE(monitor.cpuPercent());
    EXPECT_TRUE(monitor.cpuHistory().empty());

    cpuSeconds = 11; // one core for the 2 s wait: 50 %
    scheduler->advance(2s);
    ASSERT_TRUE(monitor.cpuPercent());
    EXPECT_DOUBLE_EQ(*monitor.cpuPercent(), 50);
    EXPECT_EQ(monitor.cpuHistory(), std::vector<double>{50});
    // Published again although unchanged.
    EXPECT_EQ(footprintSignals, 2);
}

TEST_F(ScriptedMonitor, AFallingTotalGivesNoPercentAndTheNextIntervalMeasuresFromIt) {
    monitor.start();
    cpuSeconds = 12;
    scheduler->advance(2s);
    ASSERT_EQ(monitor.cpuPercent(), 100);
    cpuSeconds = 5; // a busy child exited
    scheduler->advance(2s);
    EXPECT_EQ(monitor.cpuPercent(), 100);
    EXPECT_EQ(monitor.cpuHistory().size(), 1u);
    cpuSeconds = 5.5;
    scheduler->advance(2s);
    EXPECT_EQ(monitor.cpuPercent(), 25);
    EXPECT_EQ(monitor.cpuHistory(), (std::vector<double>{100, 25}));
}

TEST_F(ScriptedMonitor, AnIntervalOfATenthOfASecondOrLessHasNoPercent) {
    monitor.start();
    cpuSeconds = 20;
    clockOffset = -1900ms; // the clock moved 0.1 s while the wait ran
    scheduler->advance(2s);
    EXPECT_FALSE(monitor.cpuPercent());
    EXPECT_TRUE(monitor.cpuHistory().empty());
}

TEST_F(ScriptedMonitor, AnUnreadableTreePublishesNothingAndKeepsThePreviousSample) {
    monitor.start();
    readable = false;
    footprint = 5;
    scheduler->advance(2s);
    EXPECT_EQ(monitor.footprintBytes(), 1000u);
    readable = true;
    cpuSeconds = 12;
    scheduler->advance(2s);
    // Measured over both waits, from the last sample that was read.
    EXPECT_EQ(monitor.cpuPercent(), 50);
}

TEST_F(ScriptedMonitor, HistoryKeepsTheNewest45) {
    monitor.start();
    for (int i = 1; i <= 46; ++i) {
        cpuSeconds += 0.02 * i; // percent i
        scheduler->advance(2s);
    }
    ASSERT_EQ(monitor.cpuHistory().size(), 45u);
    EXPECT_NEAR(monitor.cpuHistory().front(), 2, 1e-9);
    EXPECT_NEAR(monitor.cpuHistory().back(), 46, 1e-9);
}

TEST_F(ScriptedMonitor, StartingTwiceRunsOneLoopAndOneImmediateSample) {
    monitor.start();
    monitor.start();
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(scheduler->pendingCount(), 1u);
    scheduler->advance(2s);
    EXPECT_EQ(samples, 2);
    scheduler->advance(1999ms);
    EXPECT_EQ(samples, 2);
    scheduler->advance(1ms);
    EXPECT_EQ(samples, 3);
}

TEST_F(ScriptedMonitor, StopThenStartBeginsWithoutAPreviousSampleAndKeepsTheHistory) {
    monitor.start();
    cpuSeconds = 12;
    scheduler->advance(2s);
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(10s);
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(monitor.cpuPercent(), 100); // figures stay while stopped

    cpuSeconds = 100; // whatever ran while stopped must not become a percent
    footprint = 2000;
    count = 3;
    int percentSignals = 0;
    QObject::connect(&monitor, &HostStatsMonitor::cpuPercentChanged, [&] { ++percentSignals; });
    monitor.start();
    EXPECT_EQ(monitor.footprintBytes(), 2000u);
    EXPECT_EQ(monitor.processCount(), 3);
    EXPECT_EQ(percentSignals, 0);
    cpuSeconds = 101;
    scheduler->advance(2s);
    EXPECT_EQ(monitor.cpuPercent(), 50);
    EXPECT_EQ(monitor.cpuHistory(), (std::vector<double>{100, 50}));
}

TEST_F(ScriptedMonitor, AMonitorDestroyedWhileRunningLeavesNothingToRun) {
    auto owned = std::make_unique<HostStatsMonitor>(scheduler, [] { return 0ns; },
                                                    [] { return std::optional<Tree>(Tree{1, 1, 1}); });
    owned->start();
    owned.reset();
    scheduler->advance(10s); // the pending wait died with it
    SUCCEED();
}

// The real tree under the real boot clock: only the 2 s wait is the test's.
class RealTreeMonitor : public testing::Test {
public:
    // Waits until the children have used at least `seconds` of CPU time since `since`.
    bool busyFor(const std::vector<pid_t>& busy, double seconds, double since) {
        return waitUntil([&] { return cpuOf(busy) - since >= seconds; }, 60s);
    }
    static double cpuOf(const std::vector<pid_t>& pids) {
        double total = 0;
        for (pid_t pid : pids)
            total += std::max(0.0, SpawnedProcesses::cpuSeconds(pid));
        return total;
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    ProcessTreeSampler processes;
    HostStatsMonitor monitor{scheduler, &HostStatsMonitor::bootClock, [this] { return processes.sample(); }};
    SpawnedProcesses children;
};

// Near 100 % a child on a machine with a free core: the test checks the figure against what the
// children and the test process used over the same stretch by their own /proc entries, since a
// loaded machine gives a busy child less than a core.
TEST_F(RealTreeMonitor, BusyChildrenReadAsTheCoresTheyUse) {
    for (int busyCount : {1, 4}) {
        SCOPED_TRACE(busyCount);
        std::vector<pid_t> busy;
        for (int i = 0; i < busyCount; ++i)
            busy.push_back(children.spawn({"/usr/bin/yes"}));
        const auto treeBefore = [&] { return cpuOf(busy) + SpawnedProcesses::cpuSeconds(::getpid()); };
        const double usedBefore = treeBefore();
        const auto startedAt = HostStatsMonitor::bootClock();
        monitor.start();
        EXPECT_EQ(monitor.processCount(), 1 + busyCount);
        ASSERT_TRUE(busyFor(busy, 1.0 * busyCount, cpuOf(busy)));
        const std::size_t historyBefore = monitor.cpuHistory().size();
        const double usedAfter = treeBefore();
        scheduler->advance(2s);
        const double elapsed = std::chrono::duration<double>(HostStatsMonitor::bootClock() - startedAt).count();
        ASSERT_EQ(monitor.cpuHistory().size(), historyBefore + 1);
        const double expected = (usedAfter - usedBefore) / elapsed * 100;
        // A few clock ticks of slack per process at each end of the stretch.
        EXPECT_NEAR(*monitor.cpuPercent(), expected, 5 + 4.0 * (busyCount + 1) / elapsed)
            << "over " << elapsed << " s";
        EXPECT_GT(*monitor.cpuPercent(), 0);
        monitor.stop();
        for (pid_t pid : busy)
            children.end(pid);
    }
}

TEST_F(RealTreeMonitor, AChildThatExitsBetweenSamplesGivesNoPercentForThatInterval) {
    const pid_t busy = children.spawn({"/usr/bin/yes"});
    ASSERT_TRUE(busyFor({busy}, 0.5, 0));
    monitor.start();
    EXPECT_EQ(monitor.processCount(), 2);
    children.end(busy);
    scheduler->advance(2s);
    EXPECT_EQ(monitor.processCount(), 1);
    EXPECT_FALSE(monitor.cpuPercent());
    EXPECT_TRUE(monitor.cpuHistory().empty());
    // The following interval measures from the lower total.
    const auto exitSampleAt = HostStatsMonitor::bootClock();
    ASSERT_TRUE(waitUntil([&] { return HostStatsMonitor::bootClock() - exitSampleAt > 300ms; }));
    scheduler->advance(2s);
    ASSERT_TRUE(monitor.cpuPercent());
    EXPECT_LT(*monitor.cpuPercent(), 60);
}

} // namespace
} // namespace kelvra
