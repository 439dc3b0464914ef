// The workspace sidebar's two standing costs. First, building the list's rows with every
// workspace's agent state (waiting count and working agent), as the panel does at every change of
// any agent's state, for 100 workspaces of 8 panes each with an agent tracker; beside it a plain
// walk over the same 800 panes that reads each tracker's status once. Second, 20 working spinners
// on screen for a second of wall time (their shared frame timer and repaints) as a share of one
// core, beside the same window without spinners, measured in the same run.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <ctime>

#include "OffscreenApplication.h"

#include "Agents/CLIAgentEvent.h"
#include "Agents/CLIAgentSessionTracker.h"
#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/ReduceMotion.h"
#include "Settings/SettingsStore.h"
#include "SidebarViews/SidebarSpinner.h"
#include "SidebarViews/WorkspaceSidebarRows.h"
#include "Theme/Theme.h"

using namespace kelvra;

namespace {

constexpr int workspaceCount = 100;
constexpr int panesPerWorkspace = 8;
constexpr int spinnerCount = 20;

// 100 workspaces of 8 side-by-side panes in groups of five; every pane has an agent, one in four
// working and one in sixteen waiting.
std::unique_ptr<AppModel> sidebarModel() {
    bench::ensureOffscreenApplication("sidebar_bench");
    auto app = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>());
    std::vector<WorkspaceGroup> groups;
    for (int w = 0; w < workspaceCount; ++w) {
        PaneBranch branch{Uuid::random(), SplitAxis::horizontal, {}};
        for (int p = 0; p < panesPerWorkspace; ++p)
            branch.children.push_back({1, PaneLeaf{Uuid::random(), PaneKind::terminal, std::nullopt}});
        PaneNode tree(std::move(branch));
        const Uuid focused = tree.leafIds().front();
        WorkspaceTab::Fields fields;
        fields.id = Uuid::random();
        if (w % 5 == 0)
            groups.push_back({Uuid::random(), "group " + std::to_string(w / 5), std::nullopt, w % 10 == 0, std::nullopt});
        fields.groupID = groups.back().id;
        fields.paneTabs.push_back({Uuid::random(), std::nullopt, std::move(tree), focused, {}});
        auto workspace = std::make_shared<WorkspaceTab>(std::move(fields));
        int pane = 0;
        for (const Uuid& leaf : workspace->allLeafIDs()) {
            auto& tracker = app->agentTrackers().insert(leaf, std::make_unique<CLIAgentSessionTracker>());
            tracker.commandSubmitted(QStringLiteral("claude"));
            CLIAgentEvent event;
            const int n = w * panesPerWorkspace + pane++;
            if (n % 4 == 0) {
                event.type = CLIAgentEventType::promptSubmit;
                tracker.apply(event);
            } else if (n % 16 == 1) {
                event.type = CLIAgentEventType::permissionRequest;
                tracker.apply(event);
            }
        }
        app->addWorkspace(std::move(workspace));
    }
    app->setGroups(groups);
    return app;
}

void BM_SidebarRowsWithAgentStates(benchmark::State& state) {
    const auto app = sidebarModel();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto built = WorkspaceSidebarRows::build(*app);
        const auto states = WorkspaceSidebarRows::agentStates(*app, std::chrono::system_clock::now());
        rows = built.size();
        benchmark::DoNotOptimize(states.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["panes"] = workspaceCount * panesPerWorkspace;
}
BENCHMARK(BM_SidebarRowsWithAgentStates)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: every pane's tracker looked up and its status read once, nothing else.
void BM_PlainPaneWalk(benchmark::State& state) {
    const auto app = sidebarModel();
    for (auto _ : state) {
        int blocked = 0;
        for (const auto& workspace : app->tabs()) {
            for (const Uuid& leaf : workspace->allLeafIDs()) {
                if (const CLIAgentSessionTracker* tracker = app->agentTrackers().find(leaf))
                    blocked += tracker->status().isBlocked() ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(blocked);
    }
}
BENCHMARK(BM_PlainPaneWalk)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One second of the event loop with the window shown; the counter is CPU time over wall time.
void runWindow(benchmark::State& state, int spinners) {
    bench::ensureOffscreenApplication("sidebar_bench");
    ReduceMotion::setOverride(false);
    QWidget window;
    window.resize(240, 600);
    for (int i = 0; i < spinners; ++i)
        (new SidebarSpinner(Theme::named("Dark"), QStringLiteral("working"), &window))->move(10, 10 + 28 * i);
    window.show();
    QApplication::processEvents();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += processCpuSeconds() - before;
        wall += double(elapsed.elapsed()) / 1000.0;
    }
    state.counters["core_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}

void BM_TwentySpinnersShown(benchmark::State& state) { runWindow(state, spinnerCount); }
BENCHMARK(BM_TwentySpinnersShown)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleWindowPeer(benchmark::State& state) { runWindow(state, 0); }
BENCHMARK(BM_IdleWindowPeer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
