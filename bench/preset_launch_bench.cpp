// Launching a preset of agent panes, and splitting a pane beside another. Figures:
//   - BM_LaunchPreset12: launchPreset of a plan of 12 agent panes. main_thread_ms is the call
//     itself (target below 20 ms), main_thread_cpu_ms its processor time, longest_slice_ms the longest main-thread slice until every
//     shell is up; the iteration time is from the call until all 12 shells have shown their first
//     prompt (target below 1.5 s on 2 cores).
//   - BM_TmuxTiled12: the peer, a tmux script (new-session, 11 split-window, select-layout tiled)
//     of the same 12 interactive bash shells, until all 12 have shown their first prompt.
//   - BM_SplitBeside: addTerminalPane beside a pane until the new shell's first prompt (target
//     below 150 ms), beside BM_TmuxSplitWindow: tmux split-window until the new shell's prompt.
// A pane's first prompt is seen when its agent command is typed at the first prompt mark, or for a
// plain shell when its first directory report (sent with the prompt mark) asks for the git
// branch; tmux's shells touch a file from their first PROMPT_COMMAND. Both sides run bash with
// empty startup files in a scratch home.
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "MainThreadSlices.h"
#include "Settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <time.h>

namespace {

using namespace kelvra;
using bench::spinUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPanes = 12;

bench::SliceTimingApplication& application() { return bench::SliceTimingApplication::instance("preset_launch_bench"); }

double millisecondsOf(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// This thread's processor time: on a loaded machine the wall time of a call also counts the
// time other processes had the processor.
double threadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The scratch home, a folder to work in and a stand-in agent on PATH that waits for its input.
struct Setting {
    Setting() {
        bench::useScratchHome("preset-launch");
        ::setenv("SHELL", "/bin/bash", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-bench-bus", 1);
        const auto home = std::filesystem::path(std::getenv("HOME"));
        for (const char* name : {".bashrc", ".bash_profile", ".profile"})
            std::ofstream(home / name).flush();
        std::filesystem::create_directories(work.path() / "bin");
        const auto agent = work.path() / "bin" / "claude";
        std::ofstream(agent) << "#!/bin/sh\nexec cat >/dev/null\n";
        std::filesystem::permissions(agent, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", ((work.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        // The tmux shells' first prompt leaves a file named after the shell.
        std::ofstream(work.path() / "peer.bashrc")
            << "PROMPT_COMMAND='touch \"" << (work.path() / "ready").string() << ".$$\"; PROMPT_COMMAND='\n";
    }
    std::string paneFolder() const { return work.path().string(); }
    int readyShells() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(work.path()))
            count += entry.path().filename().string().starts_with("ready.");
        return count;
    }
    void clearReady() const {
        for (const auto& entry : std::filesystem::directory_iterator(work.path()))
            if (entry.path().filename().string().starts_with("ready."))
                std::filesystem::remove(entry.path());
    }
    std::string peerShell() const { return "bash --noprofile --rcfile '" + (work.path() / "peer.bashrc").string() + "' -i"; }

    bench::BenchTempDir work{"kelvra-preset-launch"};
};

Setting& setting() {
    static Setting instance;
    return instance;
}

std::unique_ptr<AppModel> makeModel() {
    setting();
    return std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>());
}

// An agent pane types its command at its shell's first prompt mark: counts those, on top of the
// model's own hook.
void countFirstPrompt(TerminalSession& session, int& prompted) {
    session.onCommandSubmitted = [previous = session.onCommandSubmitted, &prompted,
                                  seen = false](const std::string& command) mutable {
        if (!std::exchange(seen, true))
            ++prompted;
        if (previous)
            previous(command);
    };
}

// A plain shell's first directory report, sent with its first prompt mark, asks for the folder's
// git branch on a worker thread: the first such lookup marks the first prompt.
struct FirstLookup {
    std::atomic<Clock::rep> at{0};
    bool seen() const { return at.load() != 0; }
    void watch(TerminalSession& session) {
        session.branchLookup = [this, previous = session.branchLookup](const std::string& directory) {
            Clock::rep unset = 0;
            at.compare_exchange_strong(unset, Clock::now().time_since_epoch().count());
            return previous ? previous(directory) : std::nullopt;
        };
    }
    Clock::time_point time() const { return Clock::time_point(Clock::duration(at.load())); }
};

// Closes every workspace and waits until every session is gone.
void closeAll(AppModel& model) {
    while (!model.tabs().empty())
        model.closeTab(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spinUntil([&] { return model.terminalSessions().size() == 0; });
}

void BM_LaunchPreset12(benchmark::State& state) {
    bench::SliceTimingApplication& app = application();
    auto model = makeModel();
    PresetLaunchPlan plan;
    plan.name = "Twelve";
    plan.cwd = setting().paneFolder();
    for (int i = 0; i < kPanes; ++i)
        plan.panes.push_back({PaneKind::terminal, "claude", "Claude", false});
    plan.gridColumns = PresetLaunchPlan::gridDims(kPanes).columns;
    plan.gridRows = PresetLaunchPlan::gridDims(kPanes).rows;

    std::vector<double> mainThread;
    std::vector<double> mainThreadCpu;
    std::vector<double> longest;
    for (auto _ : state) {
        app.takeLongest();
        int prompted = 0;
        const double cpuStart = threadCpuMilliseconds();
        const auto start = Clock::now();
        model->launchPreset(plan);
        const auto call = Clock::now() - start;
        mainThreadCpu.push_back(threadCpuMilliseconds() - cpuStart);
        app.record(call);
        for (const Uuid& pane : model->tabs().back()->allLeafIDs())
            countFirstPrompt(*model->terminalSessions().find(pane), prompted);
        if (!spinUntil([&] { return prompted == kPanes; })) {
            state.SkipWithError("not every shell showed a prompt");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        mainThread.push_back(millisecondsOf(call));
        longest.push_back(millisecondsOf(app.takeLongest()));
        closeAll(*model);
    }
    state.counters["main_thread_ms"] = bench::percentile(mainThread, 50);
    state.counters["main_thread_cpu_ms"] = bench::percentile(mainThreadCpu, 50);
    state.counters["longest_slice_ms"] = bench::percentile(longest, 50);
}
BENCHMARK(BM_LaunchPreset12)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly();

// A tmux server of its own: a server that is still going away keeps its socket for a moment.
struct Tmux {
    explicit Tmux(const std::string& name)
        : socket((setting().work.path() / (name + std::to_string(++servers) + ".sock")).string()) {}
    static inline int servers = 0;
    ~Tmux() { run({"kill-server"}); }
    int run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"tmux", "-S", socket});
        return bench::runProgram(arguments, environment);
    }
    std::string socket;
    std::vector<std::string> environment = bench::currentEnvironment();
};

void BM_TmuxTiled12(benchmark::State& state) {
    if (!bench::hasProgram("tmux")) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    const Setting& peer = setting();
    for (auto _ : state) {
        peer.clearReady();
        Tmux tmux("tiled");
        const auto start = Clock::now();
        tmux.run({"new-session", "-d", "-s", "peer", "-x", "240", "-y", "80", "-c", peer.paneFolder(), peer.peerShell()});
        for (int i = 1; i < kPanes; ++i) {
            tmux.run({"split-window", "-t", "peer", "-c", peer.paneFolder(), peer.peerShell()});
            tmux.run({"select-layout", "-t", "peer", "tiled"});
        }
        while (peer.readyShells() < kPanes) {
            if (Clock::now() - start > 60s) {
                state.SkipWithError("not every tmux shell showed a prompt");
                return;
            }
            QThread::usleep(500);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_TmuxTiled12)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_SplitBeside(benchmark::State& state) {
    auto model = makeModel();
    // The source pane's session is never started: the split takes its folder and mode from it.
    const Uuid source = Uuid::random();
    model->terminalSessions().insert(source, std::make_unique<TerminalSession>(
        Uuid::random(), setting().paneFolder(), TerminalEnginePreference::automatic, false, std::nullopt));
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    fields.paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf({source, PaneKind::terminal, std::nullopt}));
    model->addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));

    for (auto _ : state) {
        FirstLookup prompt;
        const auto start = Clock::now();
        const auto added = model->addTerminalPane(source, QSizeF(1600, 1000));
        prompt.watch(*model->terminalSessions().find(*added));
        if (!spinUntil([&] { return prompt.seen(); })) {
            state.SkipWithError("the new shell showed no prompt");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(prompt.time() - start).count());
        model->closePane(*added);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SplitBeside)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_TmuxSplitWindow(benchmark::State& state) {
    if (!bench::hasProgram("tmux")) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    const Setting& peer = setting();
    peer.clearReady();
    Tmux tmux("split");
    tmux.run({"new-session", "-d", "-s", "peer", "-x", "200", "-y", "60", "-c", peer.paneFolder(), peer.peerShell()});
    if (!spinUntil([&] { return peer.readyShells() >= 1; })) {
        state.SkipWithError("tmux showed no prompt");
        return;
    }
    for (auto _ : state) {
        const int expected = peer.readyShells() + 1;
        const auto start = Clock::now();
        tmux.run({"split-window", "-t", "peer", "-c", peer.paneFolder(), peer.peerShell()});
        while (peer.readyShells() < expected) {
            if (Clock::now() - start > 60s) {
                state.SkipWithError("the new tmux shell showed no prompt");
                return;
            }
            QThread::usleep(200);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        tmux.run({"kill-pane", "-t", "peer"});
    }
}
BENCHMARK(BM_TmuxSplitWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
