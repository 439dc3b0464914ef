// Throughput of a terminal pane flooded by its program: a real pseudo-terminal running
// integrated bash that cats 64 MB, through the whole session (parser, block recorder or grid,
// publication), beside two peers measured in the same run: a plain reader draining the same
// output from a raw pseudo-terminal (the machine's ceiling) and tmux doing the same cat.
// Figures: MB/s, and the longest time the main thread was busy in one go while the output flowed
// (one event: output handed over by the reader thread, or a turn of parsing and publishing), which
// is how long the interface could not respond, in wall and in processor time, with the number of
// such stretches over 4 ms.
#include "Terminal/TerminalSession.h"
#include "core/ShellQuote.h"

#include "FloodCorpus.h"
#include "MainThreadSlices.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kTotalBytes = 64u * 1024 * 1024;

using kelvra::bench::SliceTimingApplication;
constexpr auto kResponsiveSlice = std::chrono::milliseconds(4);

// 64 MB of coloured log-like lines, written once per run.
const fs::path& corpus() {
    static const fs::path path = [] {
        const fs::path dir = fs::temp_directory_path() / ("kelvra-bench-session-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const fs::path file = dir / "flood.txt";
        kelvra::bench::writeFloodFile(file, kTotalBytes, [](std::size_t i) {
            return "\x1b[32m" + std::to_string(i) + "\x1b[0m compiling module_" + std::to_string(i % 977) +
                   ".cpp -> build/obj/module_" + std::to_string(i % 977) + ".o [" + std::string(i % 40, '#') + "]\r\n";
        });
        return file;
    }();
    // Registered after the path exists, so that it runs while the path is still alive.
    static const bool cleanup = (std::atexit([] { fs::remove_all(corpus().parent_path()); }), true);
    (void)cleanup;
    return path;
}

void BM_RawPtyCeiling(benchmark::State& state) {
    const std::string file = corpus().string();
    for (auto _ : state) {
        int master = -1;
        winsize size{};
        size.ws_col = 120;
        size.ws_row = 40;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            ::execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::vector<char> buffer(65536);
        std::size_t total = 0;
        while (true) {
            const ssize_t n = ::read(master, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            total += std::size_t(n);
        }
        ::close(master);
        ::waitpid(pid, nullptr, 0);
        state.counters["bytes"] = double(total);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_RawPtyCeiling)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// mode 0: output into a command block; 1: output on the grid (the program declared the
// alternate screen).
void BM_SessionFlood(benchmark::State& state) {
    SliceTimingApplication& app = SliceTimingApplication::instance("bench_session");
    app.setThreshold(kResponsiveSlice);
    ::setenv("SHELL", "/bin/bash", 1);
    const bool grid = state.range(0) == 1;
    const std::string file = corpus().string();
    SliceTimingApplication::Clock::duration longest{}, longestCpu{};
    std::int64_t slowSlices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kelvra::TerminalSession session(kelvra::Uuid::random(), fs::temp_directory_path().string(),
                                        kelvra::TerminalEnginePreference::builtin, false, std::nullopt);
        std::size_t finishedBlocks = 0;
        session.onCommandFinished = [&](const kelvra::Block&) { ++finishedBlocks; };
        session.resize(120, 40);
        session.start("true", {}, {});
        while (finishedBlocks < 1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        app.takeLongest();
        app.takeLongestCpu();
        app.takeSlicesOverThreshold();
        state.ResumeTiming();

        session.submit(grid ? "printf '\\033[?1049h'; cat '" + file + "'; printf '\\033[?1049l'" : "cat '" + file + "'");
        while (finishedBlocks < 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        longest = std::max(longest, app.takeLongest());
        longestCpu = std::max(longestCpu, app.takeLongestCpu());
        slowSlices += app.takeSlicesOverThreshold();
        state.counters["output_generations"] = double(session.outputGeneration());
        session.terminate();
        state.ResumeTiming();
    }
    state.counters["longest_main_thread_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["longest_main_thread_cpu_ms"] = std::chrono::duration<double, std::milli>(longestCpu).count();
    state.counters["slices_over_4ms"] = double(slowSlices);
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_SessionFlood)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A private server on its own socket, with no configuration read, kept alive by an idle first
// session (otherwise the server exits as soon as a short cat ends, before the waiting client
// asks); each iteration runs the cat in a new window and waits for the window's signal.
void BM_TmuxPeer(benchmark::State& state) {
    if (::system("command -v tmux >/dev/null 2>&1") != 0) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    const fs::path socketPath = corpus().parent_path() / "tmux.sock";
    const std::string tmux = "tmux -L " + kelvra::shellSingleQuote("kelvra-bench-" + std::to_string(::getpid())) +
                             " -S " + kelvra::shellSingleQuote(socketPath.string());
    ::setenv("TERM", "xterm-256color", 0);
    const std::string start =
        tmux + " -f /dev/null new-session -d -s keep -x 200 -y 50 'sleep 100000' \\; set -g exit-empty off";
    if (::system(start.c_str()) != 0) {
        state.SkipWithError("tmux could not start its server");
        return;
    }
    const std::string window = kelvra::shellSingleQuote("cat " + kelvra::shellSingleQuote(corpus().string()) + "; " +
                                                        tmux + " wait-for -S flood-done");
    const std::string flood = tmux + " new-window -d " + window + " \\; wait-for flood-done";
    for (auto _ : state) {
        if (::system(flood.c_str()) != 0) {
            state.SkipWithError("tmux failed");
            break;
        }
    }
    ::system((tmux + " kill-server >/dev/null 2>&1").c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_TmuxPeer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
