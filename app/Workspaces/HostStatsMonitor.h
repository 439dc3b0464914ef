#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Scheduler/ScheduledTask.h"
#include "Workspaces/HostProcessStats.h"
#include "Workspaces/ProcessTreeSampler.h"

namespace kelvra {

// What the application and every process it started take from the machine: CPU in percent of one
// core, the total footprint, the process count and the newest CPU figures. Owned by the workspace
// sidebar; its host statistics card starts it while shown and stops it when removed. While
// running it samples at start and then 2 s after each sample. Main thread only.
class HostStatsMonitor final : public QObject {
    Q_OBJECT

public:
    using TreeSampler = std::function<std::optional<HostProcessStats::TreeSample>()>;
    // A monotonic clock that keeps counting while the machine sleeps.
    using Clock = std::function<std::chrono::nanoseconds()>;

    static constexpr std::chrono::milliseconds period{2000};
    static constexpr std::size_t historyLimit = 45;

    explicit HostStatsMonitor(QObject* parent = nullptr);
    // Tests move the wait with a manual scheduler, and may hand in the clock and the sampler.
    HostStatsMonitor(std::shared_ptr<Scheduler> scheduler, Clock clock, TreeSampler sampler, QObject* parent = nullptr);

    // CLOCK_BOOTTIME.
    static std::chrono::nanoseconds bootClock();

    const std::optional<double>& cpuPercent() const { return m_cpuPercent; }
    const std::optional<std::uint64_t>& footprintBytes() const { return m_footprintBytes; }
    const std::optional<int>& processCount() const { return m_processCount; }
    // Oldest first.
    const std::vector<double>& cpuHistory() const { return m_cpuHistory; }
    bool isRunning() const { return m_running; }

    // One sample at once, then one every period; nothing when already running.
    void start();
    // Ends the loop and forgets the previous sample (closing the /proc files kept for the next);
    // the published figures stay.
    void stop();

signals:
    // Each of these is announced on every successful sample that sets it, even unchanged.
    void footprintBytesChanged();
    void processCountChanged();
    void cpuPercentChanged();
    void cpuHistoryChanged();

private:
    void sample();
    void scheduleNext();

    Clock m_clock;
    // The application's tree, read by the default sampler.
    ProcessTreeSampler m_processes;
    TreeSampler m_sampler;
    ScheduledTask m_loop;
    bool m_running = false;

    std::optional<double> m_cpuPercent;
    std::optional<std::uint64_t> m_footprintBytes;
    std::optional<int> m_processCount;
    std::vector<double> m_cpuHistory;

    std::optional<double> m_lastCPUSeconds;
    std::optional<std::chrono::nanoseconds> m_lastSampleAt;
};

} // namespace kelvra
