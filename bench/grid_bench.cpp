// The live grid. Painting: a full 250 × 70 frame of coloured text, a frame scrolled by three
// rows, and a frame where one row changed, drawn by the grid canvas into an image (the canvas
// paints its own background), each beside the same runs drawn with plain QPainter::drawText (no
// cached layout) into the same image cleared to the background first. End
// to end: a native pane (session and grid view in a window of 250 × 70 cells on a private Xvfb
// server) running `cat` of 50 MB until its program has ended and the last frame is painted, with
// the longest time the main thread was busy in one go, beside xterm, alacritty and kitty running
// the same `cat` on the same server (each when installed), and tmux running it in a detached
// 250 × 70 window (parsing only, no drawing).
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWindow>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchProcess.h"
#include "FloodRun.h"
#include "MainThreadSlices.h"

#include "Blocks/AltScreenView.h"
#include "Blocks/GridCanvas.h"
#include "Blocks/GridRowView.h"
#include "Terminal/StyledTextFormat.h"
#include "Terminal/TerminalSession.h"
#include "core/ShellQuote.h"

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 250;
constexpr int kRows = 70;
constexpr double kFontSize = 13;

using Application = bench::BasicSliceTimingApplication<QApplication>;

using bench::display;

Application& application() { return Application::instance("grid_bench"); }

// Lines like a build log's: a coloured counter, plain words, a highlighted tag and a bar.
std::string logLine(std::size_t i, std::size_t width) {
    std::string line = "\x1b[32m" + std::to_string(i) + "\x1b[0m compiling src/module_" + std::to_string(i % 977) +
                       ".cpp -> \x1b[1;34mbuild/obj/module_" + std::to_string(i % 977) + ".o\x1b[0m \x1b[43;30m " +
                       (i % 3 ? "ok" : "warn") + " \x1b[0m [" + std::string(i % 60, '#') + "] ";
    std::string filler = "\x1b[2mlorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor \x1b[0m";
    while (line.size() < width + 60)
        line += filler;
    return line;
}

// The rows of a 250 × 70 frame; `salt` changes every row's text.
std::vector<StyledLine> frameLines(std::size_t salt) {
    TerminalSession session(Uuid::random(), std::nullopt, TerminalEnginePreference::ghostty, true, std::nullopt);
    session.resize(kColumns, kRows);
    std::string text = "\x1b[?7l"; // no wrapping: each line fills one row and is cut at its edge
    for (std::size_t row = 0; row < kRows; ++row)
        text += logLine(salt * 1000 + row, kColumns) + (row + 1 < kRows ? "\r\n" : "");
    session.consume(std::string_view(text));
    session.publishGridIfChanged();
    return session.gridFrame().lines;
}

std::vector<GridRowView> rowViews(const std::vector<StyledLine>& lines, const std::shared_ptr<const Theme>& theme) {
    const auto cell = TerminalCellMetrics::cellSize(kFontSize);
    std::vector<GridRowView> rows;
    for (const StyledLine& line : lines)
        rows.push_back({line, std::nullopt, {}, cell, theme, kFontSize});
    return rows;
}

QImage frameImage() {
    const auto cell = TerminalCellMetrics::cellSize(kFontSize);
    QImage image(int(std::ceil(cell.width * kColumns)), int(std::ceil(cell.height * kRows)),
                 QImage::Format_ARGB32_Premultiplied);
    return image;
}

// The peer: every run of the rows drawn as it comes, background then text, with Qt's own text
// drawing and nothing kept between frames.
void drawPlain(QPainter& painter, const std::vector<StyledLine>& lines, const Theme& theme, std::size_t first,
               std::size_t last) {
    const auto cell = TerminalCellMetrics::cellSize(kFontSize);
    for (std::size_t row = first; row < last; ++row) {
        double x = 0;
        const double top = cell.height * double(row);
        for (const StyledRun& run : lines[row].runs) {
            const QString text = QString::fromStdString(run.text);
            const double width = cell.width * double(gridCharacterCount(run.text));
            if (const auto background = run.style.resolvedBackground(theme))
                painter.fillRect(QRectF(x, top, width, cell.height), background->toQColor());
            const QTextCharFormat format = StyledTextFormat::attributed(run, theme, kFontSize, false);
            painter.setFont(format.font());
            painter.setPen(format.foreground().color());
            painter.drawText(QRectF(x, top, width + cell.width, cell.height), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += width;
        }
    }
}

struct Frames {
    std::shared_ptr<const Theme> theme = std::make_shared<const Theme>(Theme::named("Dark"));
    std::vector<StyledLine> a = frameLines(1);
    std::vector<StyledLine> b = frameLines(2);
    // `a` with only its row 35 taken from `b`.
    std::vector<StyledLine> aOneRowChanged = [this] {
        auto lines = a;
        lines[35] = b[35];
        return lines;
    }();
};

const Frames& frames() {
    static const Frames value;
    return value;
}

void fullFrameGridCanvas(benchmark::State& state) {
    application();
    const Frames& f = frames();
    GridCanvas canvas;
    QImage image = frameImage();
    canvas.resize(image.size());
    bool flip = false;
    for (auto _ : state) {
        // Every row differs from the frame before: each is laid out and drawn anew.
        canvas.setRows(rowViews(flip ? f.b : f.a, f.theme));
        flip = !flip;
        // The canvas paints its background itself: nothing clears the screen under it.
        QPainter painter(&image);
        canvas.render(painter, image.rect());
    }
}

void fullFramePlainDrawText(benchmark::State& state) {
    application();
    const Frames& f = frames();
    QImage image = frameImage();
    bool flip = false;
    for (auto _ : state) {
        image.fill(f.theme->background.toQColor());
        QPainter painter(&image);
        drawPlain(painter, flip ? f.b : f.a, *f.theme, 0, kRows);
        flip = !flip;
    }
}

// Output scrolling the grid three rows a frame, as an agent printing a few hundred lines a second
// does: every row is repainted where it now stands, beside the same frames drawn plainly.
constexpr std::size_t kScrollStep = 3;

const std::vector<StyledLine>& scrollLines() {
    static const std::vector<StyledLine> lines = [] {
        std::vector<StyledLine> all;
        for (std::size_t salt = 3; salt < 13; ++salt)
            for (StyledLine& line : frameLines(salt))
                all.push_back(std::move(line));
        return all;
    }();
    return lines;
}

std::vector<StyledLine> scrolledFrame(std::size_t& top) {
    const auto& all = scrollLines();
    if (top + kRows > all.size())
        top = 0;
    std::vector<StyledLine> frame(all.begin() + std::ptrdiff_t(top), all.begin() + std::ptrdiff_t(top + kRows));
    top += kScrollStep;
    return frame;
}

void scrolledFrameGridCanvas(benchmark::State& state) {
    application();
    const Frames& f = frames();
    GridCanvas canvas;
    QImage image = frameImage();
    canvas.resize(image.size());
    std::size_t top = 0;
    for (auto _ : state) {
        canvas.setRows(rowViews(scrolledFrame(top), f.theme));
        QPainter painter(&image);
        canvas.render(painter, image.rect());
    }
}

void scrolledFramePlainDrawText(benchmark::State& state) {
    application();
    const Frames& f = frames();
    QImage image = frameImage();
    std::size_t top = 0;
    for (auto _ : state) {
        const std::vector<StyledLine> lines = scrolledFrame(top);
        image.fill(f.theme->background.toQColor());
        QPainter painter(&image);
        drawPlain(painter, lines, *f.theme, 0, kRows);
    }
}

void oneChangedRowGridCanvas(benchmark::State& state) {
    application();
    const Frames& f = frames();
    GridCanvas canvas;
    QImage image = frameImage();
    canvas.resize(image.size());
    canvas.setRows(rowViews(f.a, f.theme));
    {
        QPainter painter(&image);
        canvas.render(painter, image.rect());
    }
    const auto cell = TerminalCellMetrics::cellSize(kFontSize);
    bool flip = false;
    for (auto _ : state) {
        // The whole new frame is compared; only the row that changed is laid out and drawn.
        const auto changed = canvas.setRows(rowViews(flip ? f.a : f.aOneRowChanged, f.theme));
        flip = !flip;
        QPainter painter(&image);
        for (const std::size_t row : changed) {
            const QRect area = QRectF(0, cell.height * double(row), image.width(), cell.height).toAlignedRect();
            painter.setClipRect(area);
            canvas.render(painter, area);
        }
    }
}

void oneChangedRowPlainDrawText(benchmark::State& state) {
    application();
    const Frames& f = frames();
    QImage image = frameImage();
    const auto cell = TerminalCellMetrics::cellSize(kFontSize);
    const QRect area = QRectF(0, cell.height * 35, image.width(), cell.height).toAlignedRect();
    bool flip = false;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(area, f.theme->background.toQColor());
        painter.setClipRect(area);
        drawPlain(painter, flip ? f.a : f.aOneRowChanged, *f.theme, 35, 36);
        flip = !flip;
    }
}

// 50 MB of coloured log lines, written once per run.
const fs::path& corpus() {
    return bench::floodCorpus("grid-bench",
                              [](std::size_t i) { return logLine(i, 0).substr(0, 100 + i % 80) + "\x1b[0m\r\n"; });
}

// A native pane sized to 250 × 70 cells, its shell at its first prompt.
struct NativePane {
    TerminalSession session{Uuid::random(), fs::temp_directory_path().string(), TerminalEnginePreference::ghostty, true,
                            std::nullopt};
    AltScreenView view{session, Theme::named("Dark"), kFontSize, {}};

    NativePane() {
        const auto cell = TerminalCellMetrics::cellSize(kFontSize);
        view.resize(int(std::ceil(2 * AltScreenView::horizontalInset + cell.width * kColumns)),
                    int(std::ceil(cell.height * kRows)));
        // The pointer rests outside the window, and the window is on screen and painted before
        // the clock starts: a new window's first paint fills a backing store the system has yet
        // to map (over 100 ms here) and the pointer entering it asks the server about its
        // devices; neither is the pane's work.
        QCursor::setPos(view.screen()->geometry().bottomRight());
        view.show();
        bench::spinUntil([&] {
            return session.columns() == kColumns && session.rows() == kRows && view.windowHandle() &&
                   view.windowHandle()->isExposed();
        });
        view.repaint();
        QApplication::processEvents();
        // The shell runs its startup files and shows its prompt before the clock starts too: the
        // peers run `cat` with no shell, and a login shell's startup files are the machine's
        // (here they take seconds), not the pane's work.
        session.start(std::nullopt, {}, {});
        bench::spinUntil([&] { return showsPrompt(); });
    }
    bool showsPrompt() const {
        for (const StyledLine& line : session.gridFrame().lines) {
            // The trailing blank after the prompt sign is not part of the row's text.
            const std::string text = line.plainText();
            if (text.ends_with('#') || text.ends_with('$'))
                return true;
        }
        return false;
    }
    void start() { session.submit("exec cat " + shellSingleQuote(corpus().string())); }
    bool running() const { return session.isShellRunning(); }
    void paint() { view.repaint(); }
};

void nativePaneCat(benchmark::State& state) {
    corpus();
    bench::timePaneFlood(state, application(), [] { return std::make_unique<NativePane>(); });
}

void xtermCat(benchmark::State& state) { bench::xtermCat(state, corpus()); }
void alacrittyCat(benchmark::State& state) { bench::alacrittyCat(state, corpus()); }
void kittyCat(benchmark::State& state) { bench::kittyCat(state, corpus()); }

// tmux on a private socket, kept alive by an idle first window; each iteration runs the cat in a
// new 250 × 70 window and waits for that window's signal.
void tmuxCat(benchmark::State& state) {
    if (!bench::hasProgram("tmux")) {
        state.SkipWithError("tmux is not installed");
        return;
    }
    const fs::path socket = corpus().parent_path() / "tmux.sock";
    const std::string tmux = "tmux -S " + shellSingleQuote(socket.string());
    // One server for every repetition: a new one started while the last is still going away
    // would find it and fail.
    static const bool started = [&] {
        const std::string start = tmux + " -f /dev/null new-session -d -s keep -x 250 -y 70 'sleep 100000' \\; set -g "
                                         "exit-empty off \\; set -g default-size 250x70";
        if (std::system(start.c_str()) != 0)
            return false;
        std::atexit([] {
            const std::string stop = "tmux -S " + shellSingleQuote((corpus().parent_path() / "tmux.sock").string()) +
                                     " kill-server >/dev/null 2>&1";
            [[maybe_unused]] const int ended = std::system(stop.c_str());
        });
        return true;
    }();
    if (!started) {
        state.SkipWithError("tmux could not start its server");
        return;
    }
    const std::string window =
        shellSingleQuote("cat " + shellSingleQuote(corpus().string()) + "; " + tmux + " wait-for -S grid-done");
    const std::string flood = tmux + " new-window -d " + window + " \\; wait-for grid-done";
    for (auto _ : state)
        if (std::system(flood.c_str()) != 0) {
            state.SkipWithError("tmux failed");
            break;
        }
}

// Each measurement beside its peer; medians of the repetitions.
BENCHMARK(fullFrameGridCanvas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(fullFramePlainDrawText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(scrolledFrameGridCanvas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(scrolledFramePlainDrawText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(oneChangedRowGridCanvas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(oneChangedRowPlainDrawText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(nativePaneCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xtermCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(alacrittyCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(kittyCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tmuxCat)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runOnDisplay(argc, argv, [] {
        application();
    });
}
