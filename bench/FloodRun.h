#pragma once

#include <QCoreApplication>
#include <QByteArray>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "FloodCorpus.h"
#include "XvfbDisplay.h"

namespace kelvra::bench {

// The size of the `cat` floods: 50 MB, or KELVRA_BENCH_CAT_MB megabytes for trial runs.
inline std::size_t floodBytes() {
    const QByteArray megabytes = qgetenv("KELVRA_BENCH_CAT_MB");
    return megabytes.isEmpty() ? std::size_t(50) * 1024 * 1024 : std::size_t(megabytes.toULong()) * 1024 * 1024;
}

// The flood file of one benchmark program, written on first use in a private folder that goes at
// exit; one per program.
template <class Line> const std::filesystem::path& floodCorpus(const std::string& program, Line line) {
    static const std::filesystem::path file = [&] {
        const auto dir = std::filesystem::temp_directory_path() / ("kelvra-" + program + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        writeFloodFile(dir / "flood.txt", floodBytes(), line);
        std::atexit([] { std::filesystem::remove_all(file.parent_path()); });
        return dir / "flood.txt";
    }();
    return file;
}

// The peers: each emulator in a 250 × 70 window on the private server running `cat` of the file
// until it exits, and the same start with `true`, to set beside a pane whose shell already ran.
inline void xtermCat(benchmark::State& state, const std::filesystem::path& file) {
    runEmulator(state, "xterm", xtermArguments({"cat", file.string()}));
}
inline void alacrittyCat(benchmark::State& state, const std::filesystem::path& file) {
    runEmulator(state, "alacritty", alacrittyArguments({"cat", file.string()}));
}
inline void kittyCat(benchmark::State& state, const std::filesystem::path& file) {
    runEmulator(state, "kitty", kittyArguments({"cat", file.string()}));
}
inline void xtermStartOnly(benchmark::State& state) { runEmulator(state, "xterm", xtermArguments({"true"})); }
inline void alacrittyStartOnly(benchmark::State& state) {
    runEmulator(state, "alacritty", alacrittyArguments({"true"}));
}
inline void kittyStartOnly(benchmark::State& state) { runEmulator(state, "kitty", kittyArguments({"true"})); }

// The loop of an in-process pane flood. Each iteration `open()` makes a pane whose program is
// ready (not timed) and returns it; `pane->start()` begins the flood, the event loop runs while
// `pane->running()`, and `pane->paint()` draws the last frame. The pane goes untimed. The longest
// main-thread slices go into the counters.
template <class Application, class Open> void timePaneFlood(benchmark::State& state, Application& app, Open open) {
    if (!display()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    typename Application::Clock::duration longest{}, longestCpu{};
    for (auto _ : state) {
        state.PauseTiming();
        auto pane = open();
        app.takeLongest();
        app.takeLongestCpu();
        state.ResumeTiming();

        pane->start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (pane->running() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (pane->running()) {
            state.SkipWithError("the pane's cat did not end within 10 minutes");
            break;
        }
        // The last frame reaches the screen.
        QCoreApplication::processEvents();
        pane->paint();

        state.PauseTiming();
        longest = std::max(longest, app.takeLongest());
        longestCpu = std::max(longestCpu, app.takeLongestCpu());
        pane.reset();
        state.ResumeTiming();
    }
    state.counters["longest_main_thread_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["longest_main_thread_cpu_ms"] = std::chrono::duration<double, std::milli>(longestCpu).count();
}

} // namespace kelvra::bench
