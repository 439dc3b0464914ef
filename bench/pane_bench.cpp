// The terminal pane in its blocks layout. End to end: a pane (session and pane view in a window
// of about 250 × 70 cells on a private Xvfb server) whose shell runs `cat` of 50 MB until the
// command's block has finished and the last frame is painted, with the longest time the main
// thread was busy in one go, beside xterm, alacritty and kitty running the same `cat` on the same
// server (each when installed; their start-up alone is measured too, since the pane's shell is
// already running). Restored sessions: a pane restored with 2,000 blocks of 100 lines, its first
// paint, the process's resident memory and one scrolled repaint, beside a plain text editor
// holding the same 200,000 lines.
#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchProcess.h"
#include "FloodRun.h"
#include "MainThreadSlices.h"

#include "AppModel/AppModel.h"
#include "Settings/SettingsStore.h"
#include "Terminal/TerminalCellMetrics.h"
#include "Terminal/TerminalSession.h"
#include "TerminalViews/TerminalBlockList.h"
#include "TerminalViews/TerminalPaneView.h"
#include "core/ShellQuote.h"

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 250;
constexpr int kRows = 70;
constexpr int kRestoredBlocks = 2000;
constexpr int kLinesPerBlock = 100;

using Application = bench::BasicSliceTimingApplication<QApplication>;
using Clock = std::chrono::steady_clock;

Application& application() { return Application::instance("pane_bench"); }

AppModel& appModel() {
    static AppModel* model = new AppModel(AppSettings{}, std::make_unique<SettingsStore>());
    return *model;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory of this process, in megabytes.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string logLine(std::size_t i) {
    return "\x1b[32m" + std::to_string(i) + "\x1b[0m compiling src/module_" + std::to_string(i % 977) +
           ".cpp -> \x1b[1;34mbuild/obj/module_" + std::to_string(i % 977) + ".o\x1b[0m [" +
           std::string(i % 60, '#') + "] lorem ipsum dolor sit amet consectetur adipiscing elit\r\n";
}

const fs::path& corpus() { return bench::floodCorpus("pane-bench", logLine); }

// A window of about 250 × 70 cells for the block list's viewport.
QSize paneSize() {
    const auto cell = TerminalCellMetrics::cellSize(appModel().settings().fontSize);
    return {int(std::ceil(cell.width * kColumns + 24)), int(std::ceil(cell.height * kRows + 60))};
}

// A blocks pane whose shell is up and has shown its prompt: only the command is timed.
struct BlocksPane {
    TerminalSession session{Uuid::random(), fs::temp_directory_path().string(), TerminalEnginePreference::ghostty,
                            false, std::nullopt};
    TerminalPaneView view{appModel(), session, session.id(), true};

    BlocksPane() {
        view.resize(paneSize());
        view.show();
        // The window's first paint is the pane's opening, not the command's.
        bench::spinUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); });
        session.start(std::nullopt, {}, {});
        bench::spinUntil([&] { return session.isShellRunning() && view.composer() != nullptr; });
        bench::spinUntil([&] { return session.columns() > 2; });
    }
    ~BlocksPane() {
        session.terminate();
        bench::spinUntil([&] { return !session.isShellRunning(); });
    }
    void start() { session.submit("cat " + shellSingleQuote(corpus().string())); }
    bool running() const { return session.blocks().empty() || session.currentBlock(); }
    void paint() { view.repaint(); }
};

void blocksPaneCat(benchmark::State& state) {
    corpus();
    bench::timePaneFlood(state, application(), [] { return std::make_unique<BlocksPane>(); });
}

void xtermCat(benchmark::State& state) { bench::xtermCat(state, corpus()); }
void alacrittyCat(benchmark::State& state) { bench::alacrittyCat(state, corpus()); }
void kittyCat(benchmark::State& state) { bench::kittyCat(state, corpus()); }
using bench::alacrittyStartOnly;
using bench::kittyStartOnly;
using bench::xtermStartOnly;

// 2,000 finished blocks of 100 coloured lines each, as read back from a saved session.
std::vector<Block> restoredBlocks() {
    std::vector<Block> blocks;
    blocks.reserve(kRestoredBlocks);
    TextStyle green;
    green.foreground = TermColor::ansi(2);
    for (int b = 0; b < kRestoredBlocks; ++b) {
        Block block;
        block.command = "make target_" + std::to_string(b);
        block.isRestored = true;
        block.status = BlockStatus::finished(b % 17 == 0 ? 1 : 0);
        for (int l = 0; l < kLinesPerBlock; ++l)
            block.outputLines.push_back(StyledLine{
                StyledRun{std::to_string(b * kLinesPerBlock + l), green},
                StyledRun{" compiling src/module_" + std::to_string(l) + ".cpp -> build/obj/module_" + std::to_string(l) +
                              ".o lorem ipsum dolor sit amet",
                          TextStyle{}}});
        blocks.push_back(std::move(block));
    }
    return blocks;
}

QString restoredText() {
    QString text;
    for (int b = 0; b < kRestoredBlocks; ++b) {
        text += QStringLiteral("$ make target_%1\n").arg(b);
        for (int l = 0; l < kLinesPerBlock; ++l)
            text += QStringLiteral("%1 compiling src/module_%2.cpp -> build/obj/module_%2.o lorem ipsum dolor sit amet\n")
                        .arg(b * kLinesPerBlock + l)
                        .arg(l);
    }
    return text;
}

void restoredPaneFirstPaint(benchmark::State& state) {
    application();
    double resident = 0, residentBefore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TerminalSession session(Uuid::random(), fs::temp_directory_path().string(), TerminalEnginePreference::ghostty,
                                false, std::nullopt);
        session.seedRestoredBlocks(restoredBlocks());
        QApplication::processEvents();
        residentBefore = residentMegabytes();
        state.ResumeTiming();

        TerminalPaneView view(appModel(), session, session.id(), false);
        view.resize(paneSize());
        view.show();
        view.repaint();

        state.PauseTiming();
        resident = std::max(resident, residentMegabytes());
        state.ResumeTiming();
    }
    state.counters["resident_mb"] = resident;
    state.counters["resident_added_mb"] = resident - residentBefore;
}

void restoredPlainEditorFirstPaint(benchmark::State& state) {
    application();
    const QString text = restoredText();
    for (auto _ : state) {
        QPlainTextEdit editor;
        editor.setReadOnly(true);
        editor.setPlainText(text);
        editor.resize(paneSize());
        editor.show();
        editor.repaint();
    }
}

// One scroll step of a third of the view, repainted at once; back to the top at the end.
template <class Repaint> void scrollRepaints(benchmark::State& state, QScrollBar* bar, int step, Repaint repaint) {
    Clock::duration longest{};
    for (auto _ : state) {
        const int next = bar->value() + step > bar->maximum() ? 0 : bar->value() + step;
        const auto start = Clock::now();
        bar->setValue(next);
        repaint();
        longest = std::max(longest, Clock::now() - start);
    }
    state.counters["longest_ms"] = milliseconds(longest);
}

void restoredPaneScrollRepaint(benchmark::State& state) {
    application();
    TerminalSession session(Uuid::random(), fs::temp_directory_path().string(), TerminalEnginePreference::ghostty, false,
                            std::nullopt);
    session.seedRestoredBlocks(restoredBlocks());
    TerminalPaneView view(appModel(), session, session.id(), false);
    view.resize(paneSize());
    view.show();
    view.repaint();
    QScrollBar* bar = view.blockList()->scrollArea()->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    scrollRepaints(state, bar, view.height() / 3, [&] { view.repaint(); });
}

void restoredPlainEditorScrollRepaint(benchmark::State& state) {
    application();
    QPlainTextEdit editor;
    editor.setReadOnly(true);
    editor.setPlainText(restoredText());
    editor.resize(paneSize());
    editor.show();
    editor.repaint();
    QScrollBar* bar = editor.verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    // The editor scrolls by lines: a third of its height in lines.
    const int step = std::max(1, editor.height() / 3 / editor.fontMetrics().lineSpacing());
    scrollRepaints(state, bar, step, [&] { editor.repaint(); });
}

// Each measurement beside its peer; medians of the repetitions.
BENCHMARK(blocksPaneCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xtermCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(alacrittyCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kittyCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xtermStartOnly)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(alacrittyStartOnly)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kittyStartOnly)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restoredPaneFirstPaint)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restoredPlainEditorFirstPaint)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restoredPaneScrollRepaint)->Iterations(60)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restoredPlainEditorScrollRepaint)->Iterations(60)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A private home: the application model writes nothing of the user's.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    return bench::runOnDisplay(argc, argv, [] {
        application();
    });
}
