#pragma once

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <utility>

namespace kelvra::bench {

// An application that times every top-level event delivery: how long the main thread was busy
// in one go, which is how long an interface on it could not respond. Waiting for events is not
// counted; nested deliveries count as part of the one that runs them. `Base` is QCoreApplication,
// or QApplication for a benchmark that shows widgets.
template <class Base> class BasicSliceTimingApplication final : public Base {
public:
    using Clock = std::chrono::steady_clock;
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth++ > 0) {
            const bool handled = Base::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // Read before the delivery: it may delete the receiver (a deferred delete) or the event.
        const int type = int(event->type());
        const char* receiverClass = receiver->metaObject()->className();
        const auto start = Clock::now();
        const auto cpuStart = threadCpuTime();
        const bool handled = Base::notify(receiver, event);
        --m_depth;
        const auto slice = Clock::now() - start;
        const auto cpu = threadCpuTime() - cpuStart;
        record(slice);
        if (slice > stallReportThreshold())
            std::fprintf(stderr, "stall: %.1f ms (%.1f ms processor) delivering event type %d to %s\n",
                         std::chrono::duration<double, std::milli>(slice).count(),
                         std::chrono::duration<double, std::milli>(cpu).count(), type, receiverClass);
        m_longestCpu = std::max(m_longestCpu, cpu);
        m_totalCpu += cpu;
        return handled;
    }

    // The longest slice counted in this thread's processor time: a loaded machine that takes
    // the processor away mid-slice lengthens the wall time, not this.
    Clock::duration takeLongestCpu() { return std::exchange(m_longestCpu, Clock::duration::zero()); }
    // The processor time of all deliveries since the last call: what the main thread spent on
    // events, without the waiting between them.
    Clock::duration takeTotalCpu() { return std::exchange(m_totalCpu, Clock::duration::zero()); }

    // Work done outside an event delivery (a call made straight from the benchmark) counts too.
    void record(Clock::duration slice) {
        m_longest = std::max(m_longest, slice);
        if (slice > m_threshold)
            ++m_slicesOverThreshold;
    }
    Clock::duration takeLongest() { return std::exchange(m_longest, Clock::duration::zero()); }

    // Slices longer than the threshold since the last call.
    void setThreshold(Clock::duration threshold) { m_threshold = threshold; }
    std::int64_t takeSlicesOverThreshold() { return std::exchange(m_slicesOverThreshold, 0); }

    // The calling thread's processor time so far.
    static Clock::duration threadCpuTime() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    // The one instance of a benchmark program, made on first use.
    static BasicSliceTimingApplication& instance(const char* programName) {
        static std::string name = programName;
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        static auto* app = new BasicSliceTimingApplication(argc, argv);
        return *app;
    }

private:
    // KELVRA_BENCH_STALL_MS names a slice length above which each delivery is reported with its
    // event and receiver, to find where a stall comes from; unset: none is.
    static Clock::duration stallReportThreshold() {
        static const Clock::duration threshold = [] {
            const char* value = std::getenv("KELVRA_BENCH_STALL_MS");
            return value ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(std::atof(value)))
                         : Clock::duration::max();
        }();
        return threshold;
    }

    int m_depth = 0;
    Clock::duration m_longestCpu = Clock::duration::zero();
    Clock::duration m_totalCpu = Clock::duration::zero();
    Clock::duration m_longest = Clock::duration::zero();
    Clock::duration m_threshold = Clock::duration::max();
    std::int64_t m_slicesOverThreshold = 0;
};

using SliceTimingApplication = BasicSliceTimingApplication<QCoreApplication>;

// Runs the event loop until `done` or 60 s have passed; false on the time-out.
template <class Done> bool spinUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace kelvra::bench
