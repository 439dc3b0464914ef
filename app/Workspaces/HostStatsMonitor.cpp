#include "Workspaces/HostStatsMonitor.h"

#include <time.h>

namespace kelvra {

HostStatsMonitor::HostStatsMonitor(QObject* parent)
    : HostStatsMonitor(Scheduler::eventLoop(), &HostStatsMonitor::bootClock,
                       [this] { return m_processes.sample(); }, parent) {}

HostStatsMonitor::HostStatsMonitor(std::shared_ptr<Scheduler> scheduler, Clock clock, TreeSampler sampler,
                                   QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_sampler(std::move(sampler)), m_loop(std::move(scheduler)) {}

std::chrono::nanoseconds HostStatsMonitor::bootClock() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void HostStatsMonitor::start() {
    if (m_running)
        return;
    m_running = true;
    sample();
    scheduleNext();
}

void HostStatsMonitor::stop() {
    m_loop.cancel();
    m_running = false;
    m_processes.release();
    m_lastCPUSeconds.reset();
    m_lastSampleAt.reset();
}

// The loop is a member's pending action: it never runs after the monitor is gone, and each wait
// begins once the sample before it is done.
void HostStatsMonitor::scheduleNext() {
    m_loop.start(period, [this] {
        sample();
        scheduleNext();
    });
}

void HostStatsMonitor::sample() {
    const auto tree = m_sampler();
    if (!tree)
        return;
    m_footprintBytes = tree->footprintBytes;
    emit footprintBytesChanged();
    m_processCount = tree->processCount;
    emit processCountChanged();

    const std::chrono::nanoseconds now = m_clock();
    if (m_lastCPUSeconds && m_lastSampleAt) {
        const double elapsed = std::chrono::duration<double>(now - *m_lastSampleAt).count();
        // A child that exits takes its CPU time out of the sum: that interval has no figure.
        if (elapsed > 0.1 && tree->cpuSeconds >= *m_lastCPUSeconds) {
            m_cpuPercent = (tree->cpuSeconds - *m_lastCPUSeconds) / elapsed * 100;
            emit cpuPercentChanged();
            m_cpuHistory.push_back(*m_cpuPercent);
            if (m_cpuHistory.size() > historyLimit)
                m_cpuHistory.erase(m_cpuHistory.begin(), m_cpuHistory.end() - std::ptrdiff_t(historyLimit));
            emit cpuHistoryChanged();
        }
    }
    m_lastCPUSeconds = tree->cpuSeconds;
    m_lastSampleAt = now;
}

} // namespace kelvra

#include "moc_HostStatsMonitor.cpp"
