// Handing text to the program in a pane, and the lists behind the send-to-agent pickers. Figures:
//   - BM_InjectMegabyte: injectPrompt of 1 MB of outside text into a full-screen program that
//     asked for bracketed paste; the time is the main thread's (cleaning, pasting, handing the
//     bytes to the pseudo-terminal); target below 2 ms. Counter longest_slice_ms: the longest
//     main-thread slice while a slow reader (4 KiB every 10 ms) drains it; target below 16 ms.
//   - BM_TmuxPasteMegabyte: the peer, tmux load-buffer + paste-buffer -p of the same text into
//     the same reader, in the same run.
//   Counters of BM_InjectMegabyte: drain_cpu_median_ms, the main thread's processor time in the
//     event deliveries that write the rest of the megabyte while the reader drains it;
//     main_thread_cpu_median_ms, that plus the hand-over: the main thread's whole share.
//   - BM_PromptTargets / BM_PromptTargetGroups / BM_DockBadge over 20 workspaces of 12 panes;
//     target below 50 us each. BM_PromptTargetsAfterChange: the same list read after every
//     change, which rebuilds it.
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "MainThreadSlices.h"
#include "Settings/SettingsStore.h"
#include "Terminal/PseudoTerminal.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace kelvra;
using bench::spinUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Raw mode, bracketed paste and the alternate screen, then 4 KiB read every 10 ms.
constexpr const char* kSlowReader =
    "stty raw -echo; printf '\\033[?2004h\\033[?1049h'; while :; do head -c 4096 >/dev/null; sleep 0.01; done";

// 1 MB of an issue body: lines of prose with CR LF ends and a stray escape now and then.
std::string megabyteOfText() {
    std::string text;
    while (text.size() < (1 << 20))
        text += "The parser drops the last token when the input ends without a newline; see \x1b[1mparser.c\x1b[0m.\r\n";
    text.resize(1 << 20);
    return text;
}

// One workspace whose one pane tab splits its leaves side by side.
std::shared_ptr<WorkspaceTab> workspaceOf(const std::vector<PaneLeaf>& leaves) {
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    if (leaves.size() == 1) {
        fields.paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaves.front()));
    } else {
        PaneBranch branch{Uuid::random(), SplitAxis::horizontal, {}};
        for (const PaneLeaf& leaf : leaves)
            branch.children.push_back({1.0, PaneNode(leaf)});
        fields.paneTabs.push_back({Uuid::random(), std::nullopt, PaneNode(std::move(branch)), leaves.front().id, std::nullopt});
    }
    return std::make_shared<WorkspaceTab>(std::move(fields));
}

bench::SliceTimingApplication& application() { return bench::SliceTimingApplication::instance("prompt_delivery_bench"); }

std::unique_ptr<AppModel> makeModel() {
    bench::useScratchHome("prompt-delivery");
    // No launcher badge on the desktop of whoever runs this.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-bench-bus", 1);
    return std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>());
}

void BM_InjectMegabyte(benchmark::State& state) {
    bench::SliceTimingApplication& app = application();
    auto model = makeModel();
    const Uuid pane = Uuid::random();
    model->addWorkspace(workspaceOf({{pane, PaneKind::terminal, std::nullopt}}));
    model->registerTerminal(pane, std::filesystem::temp_directory_path().string(), std::string(kSlowReader), true,
                            std::nullopt, {});
    TerminalSession& session = *model->terminalSessions().find(pane);
    if (!spinUntil([&] { return session.bracketedPasteEnabled() && session.declaredAlternateScreen(); })) {
        state.SkipWithError("the reader never started");
        return;
    }
    const std::string text = megabyteOfText();
    double longest = 0, longestCpu = 0;
    std::vector<double> handOver, handOverCpu, drainCpu, mainThreadCpu;
    const auto milliseconds = [](auto duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
    for (auto _ : state) {
        app.takeLongest();
        app.takeLongestCpu();
        const auto start = Clock::now();
        const auto cpuStart = bench::SliceTimingApplication::threadCpuTime();
        model->injectPrompt(pane, text);
        const auto cpuTook = bench::SliceTimingApplication::threadCpuTime() - cpuStart;
        const auto took = Clock::now() - start;
        app.record(took);
        handOver.push_back(milliseconds(took));
        handOverCpu.push_back(milliseconds(cpuTook));
        state.PauseTiming();
        app.takeTotalCpu();
        spinUntil([&] { return session.pty().pendingWriteSize() == 0; });
        drainCpu.push_back(milliseconds(app.takeTotalCpu()));
        mainThreadCpu.push_back(handOverCpu.back() + drainCpu.back());
        longest = std::max(longest, milliseconds(app.takeLongest()));
        longestCpu = std::max({longestCpu, milliseconds(app.takeLongestCpu()), milliseconds(cpuTook)});
        state.ResumeTiming();
    }
    // Wall times include waiting for a processor on a loaded machine; the processor times of the
    // main thread do not.
    state.counters["longest_slice_ms"] = longest;
    state.counters["longest_slice_cpu_ms"] = longestCpu;
    state.counters["hand_over_median_ms"] = bench::percentile(handOver, 50);
    state.counters["hand_over_cpu_median_ms"] = bench::percentile(handOverCpu, 50);
    state.counters["drain_cpu_median_ms"] = bench::percentile(drainCpu, 50);
    state.counters["main_thread_cpu_median_ms"] = bench::percentile(mainThreadCpu, 50);
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_InjectMegabyte)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

void BM_TmuxPasteMegabyte(benchmark::State& state) {
    if (!bench::hasProgram("tmux")) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    const test::TempDir dir("kelvra-tmux-peer");
    const std::string socket = (dir.path() / "tmux.sock").string();
    const auto file = dir.write("text", megabyteOfText());
    const auto environment = bench::currentEnvironment();
    const auto tmux = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"tmux", "-S", socket});
        return bench::runProgram(arguments, environment);
    };
    if (tmux({"new-session", "-d", "-s", "peer", "-x", "120", "-y", "40", kSlowReader}) != 0) {
        state.SkipWithError("tmux did not start");
        return;
    }
    QThread::msleep(300); // the reader's stty and modes
    for (auto _ : state) {
        tmux({"load-buffer", file.string()});
        tmux({"paste-buffer", "-p", "-t", "peer"});
    }
    tmux({"kill-server"});
    state.SetBytesProcessed(std::int64_t(state.iterations()) << 20);
}
BENCHMARK(BM_TmuxPasteMegabyte)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

// 20 workspaces of 12 terminal panes each (sessions not started), every third pane running Codex
// and every fifth one blocked.
struct ManyPanes {
    ManyPanes() : model(makeModel()) {
        const auto folder = std::filesystem::temp_directory_path().string();
        int index = 0;
        for (int w = 0; w < 20; ++w) {
            std::vector<PaneLeaf> leaves;
            for (int p = 0; p < 12; ++p, ++index) {
                const Uuid pane = Uuid::random();
                leaves.push_back({pane, PaneKind::terminal, "pane " + std::to_string(index)});
                model->terminalSessions().insert(pane, std::make_unique<TerminalSession>(
                    Uuid::random(), folder, TerminalEnginePreference::automatic, false, std::nullopt));
                auto tracker = std::make_unique<CLIAgentSessionTracker>();
                if (index % 3 == 0)
                    tracker->commandSubmitted("codex");
                if (index % 5 == 0) {
                    CLIAgentEvent event;
                    event.type = CLIAgentEventType::permissionRequest;
                    tracker->apply(event);
                }
                model->agentTrackers().insert(pane, std::move(tracker));
            }
            model->addWorkspace(workspaceOf(leaves));
        }
    }
    std::unique_ptr<AppModel> model;
};

void BM_PromptTargets(benchmark::State& state) {
    ManyPanes panes;
    for (auto _ : state)
        benchmark::DoNotOptimize(panes.model->terminalPromptTargets());
}
BENCHMARK(BM_PromptTargets)->Unit(benchmark::kMicrosecond);

// The lists after each change: a workspace renamed in turn, so every reading rebuilds them.
void BM_PromptTargetsAfterChange(benchmark::State& state) {
    ManyPanes panes;
    int turn = 0;
    for (auto _ : state) {
        panes.model->tabs()[std::size_t(turn % 20)]->setCustomTitle("workspace " + std::to_string(turn));
        ++turn;
        benchmark::DoNotOptimize(panes.model->terminalPromptTargets());
    }
}
BENCHMARK(BM_PromptTargetsAfterChange)->Unit(benchmark::kMicrosecond);

void BM_PromptTargetGroups(benchmark::State& state) {
    ManyPanes panes;
    for (auto _ : state)
        benchmark::DoNotOptimize(panes.model->promptTargetGroups());
}
BENCHMARK(BM_PromptTargetGroups)->Unit(benchmark::kMicrosecond);

void BM_DockBadge(benchmark::State& state) {
    ManyPanes panes;
    for (auto _ : state)
        panes.model->refreshDockBadge();
}
BENCHMARK(BM_DockBadge)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
