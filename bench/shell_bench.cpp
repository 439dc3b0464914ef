// The menu bar's reaction to a model change that moves no chord (settings changes reach it; agent
// state changes, up to 15 a second, do not), beside building its ten menus afresh in the same run.

#include <benchmark/benchmark.h>

#include <QMainWindow>
#include <QMenuBar>

#include "App/AppMenuBar.h"
#include "AppModel/AppModel.h"
#include "OffscreenApplication.h"
#include "Settings/SettingsStore.h"

namespace {

using namespace kelvra;

struct Shell {
    Shell() {
        bench::ensureOffscreenApplication("shell_bench");
        app = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>());
    }
    std::unique_ptr<AppModel> app;
};

Shell& shell() {
    static Shell instance;
    return instance;
}

void BM_MenuReactionToAChangeThatMovesNoChord(benchmark::State& state) {
    Shell& made = shell();
    QMainWindow window;
    AppMenuBar menus(*made.app, &window);
    const int writesBefore = menus.shortcutWrites();
    for (auto _ : state)
        menus.refreshShortcuts();
    state.counters["shortcuts_written"] = double(menus.shortcutWrites() - writesBefore);
}
BENCHMARK(BM_MenuReactionToAChangeThatMovesNoChord)->Unit(benchmark::kMicrosecond);

void BM_TenMenusBuiltAfresh(benchmark::State& state) {
    Shell& made = shell();
    QMainWindow window;
    for (auto _ : state) {
        auto* menus = new AppMenuBar(*made.app, &window);
        benchmark::DoNotOptimize(menus);
        delete menus->menuBar();
        delete menus;
    }
}
BENCHMARK(BM_TenMenusBuiltAfresh)->Unit(benchmark::kMicrosecond);

} // namespace
