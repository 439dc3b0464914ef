// Redrawing the pane-tab strip of a workspace of 50 pane tabs whose 200 panes each have an agent
// tracker, as every change of the agents' state does: the strip reads titles, kinds and the
// attention of every tab from the model and repaints. Beside it, a QTabBar of 50 tabs given the
// same titles and tooltips and repainted at the same size.

#include <QApplication>
#include <QTabBar>
#include <benchmark/benchmark.h>

#include "OffscreenApplication.h"

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/PaneTabStrip.h"
#include "Settings/SettingsStore.h"

using namespace kelvra;

namespace {

constexpr int tabCount = 50;
constexpr int panesPerTab = 4;
constexpr QSize stripSize(1600, 38);

void ensureApplication() {
    bench::ensureOffscreenApplication("tab_strip_bench");
}

// Four panes side by side per pane tab.
PaneNode fourPanes(std::vector<Uuid>& leaves) {
    PaneBranch branch{Uuid::random(), SplitAxis::horizontal, {}};
    for (int i = 0; i < panesPerTab; ++i) {
        const Uuid id = Uuid::random();
        leaves.push_back(id);
        branch.children.push_back({1, PaneLeaf{id, PaneKind::terminal, std::nullopt}});
    }
    return PaneNode(std::move(branch));
}

void paneTabStripRedraw(benchmark::State& state) {
    ensureApplication();
    AppModel app(AppSettings{}, std::make_unique<SettingsStore>());
    WorkspaceTab::Fields fields;
    fields.id = Uuid::random();
    std::vector<Uuid> leaves;
    for (int i = 0; i < tabCount; ++i) {
        PaneNode tree = fourPanes(leaves);
        const Uuid focused = tree.leafIds().front();
        fields.paneTabs.push_back({Uuid::random(), "tab " + std::to_string(i), std::move(tree), focused, {}});
    }
    auto workspace = std::make_shared<WorkspaceTab>(std::move(fields));
    // Every pane tracked; none waits, so each tab's attention test walks all four panes.
    for (const Uuid& pane : leaves)
        app.agentTrackers().insert(pane, std::make_unique<CLIAgentSessionTracker>());

    PaneTabStrip strip(app, workspace);
    strip.resize(stripSize);
    strip.show();
    QApplication::processEvents();
    for (auto _ : state) {
        app.setAgentStateGeneration(app.agentStateGeneration() + 1);
        strip.repaint();
    }
    benchmark::DoNotOptimize(strip.cells().size());
}

void qTabBarRedraw(benchmark::State& state) {
    ensureApplication();
    QTabBar bar;
    bar.setExpanding(false);
    bar.setUsesScrollButtons(true);
    bar.setTabsClosable(true);
    for (int i = 0; i < tabCount; ++i)
        bar.addTab(QStringLiteral("tab %1").arg(i));
    bar.resize(stripSize);
    bar.show();
    QApplication::processEvents();
    for (auto _ : state) {
        for (int i = 0; i < tabCount; ++i) {
            const QString title = QStringLiteral("tab %1").arg(i);
            bar.setTabText(i, title);
            bar.setTabToolTip(i, title);
        }
        bar.repaint();
    }
}

BENCHMARK(paneTabStripRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(qTabBarRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
