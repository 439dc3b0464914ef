// The command block view on the two loads of a terminal pane: a live block that gains one line
// per update while its 500-line window slides, and a finished 10,000-line block laid out and
// measured for the first time (also with every line too long for the width, and with its first
// screen painted), then sized again at the same width. Each beside a QPlainTextEdit given the
// same lines in the same run.

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <benchmark/benchmark.h>

#include "Blocks/BlockView.h"
#include "Blocks/SelectableOutputText.h"
#include "Theme/Theme.h"

using namespace kelvra;

namespace {

constexpr int width = 900;
constexpr int screenHeight = 700;

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "block_view_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Compiler-like output: a coloured file name, a plain message, a number that differs per line.
StyledLine outputLine(int i) {
    TextStyle path;
    path.foreground = TermColor::ansi(6);
    TextStyle warning;
    warning.foreground = TermColor::ansi(3);
    warning.bold = true;
    return StyledLine{StyledRun{"src/module_" + std::to_string(i % 40) + ".cpp:" + std::to_string(i) + ":", path},
                      StyledRun{" warning:", warning},
                      StyledRun{" unused variable 'value_" + std::to_string(i) + "' in this translation unit", {}}};
}

// A line that wraps at the width: the same message with its long include path.
StyledLine wrappingLine(int i) {
    StyledLine line = outputLine(i);
    line.runs.push_back(StyledRun{" (included from /srv/project/third_party/library/include/library/detail/"
                                  "configuration_" + std::to_string(i) + ".hpp)",
                                  {}});
    return line;
}

Block blockOf(int lines, BlockStatus status, StyledLine (*lineAt)(int) = outputLine) {
    Block block;
    block.command = "make -j8";
    block.workingDirectory = "/srv/project";
    block.status = status;
    for (int i = 0; i < lines; ++i)
        block.outputLines.push_back(lineAt(i));
    return block;
}

BlockView::Inputs inputs(bool live, std::uint64_t generation) {
    BlockView::Inputs in;
    in.theme = Theme::named("Dark");
    in.isLive = live;
    in.contentGeneration = generation;
    return in;
}

QString plainText(const Block& block, std::size_t from = 0) {
    QStringList lines;
    for (std::size_t i = from; i < block.outputLines.size(); ++i)
        lines << QString::fromStdString(block.outputLines[i].plainText());
    return lines.join('\n');
}

void BM_LiveBlockOneLinePerUpdate(benchmark::State& state) {
    ensureApplication();
    Block block = blockOf(500, BlockStatus::running());
    BlockView view;
    std::uint64_t generation = 0;
    view.apply(block, inputs(true, generation));
    view.outputText()->sizeThatFits(width);
    const std::int64_t before = view.outputText()->conversionCount();
    int next = 500;
    for (auto _ : state) {
        block.outputLines.push_back(outputLine(next++));
        view.apply(block, inputs(true, ++generation));
        benchmark::DoNotOptimize(view.outputText()->sizeThatFits(width));
    }
    state.counters["conversionsPerUpdate"] =
        double(view.outputText()->conversionCount() - before) / double(state.iterations());
}
BENCHMARK(BM_LiveBlockOneLinePerUpdate)->Unit(benchmark::kMillisecond);

// Peer: the same 500-line window in a plain text editor, replaced with each new line and measured.
void BM_PeerPlainTextEditLiveWindow(benchmark::State& state) {
    ensureApplication();
    Block block = blockOf(500, BlockStatus::running());
    QPlainTextEdit edit;
    edit.resize(width, 600);
    edit.setPlainText(plainText(block));
    int next = 500;
    for (auto _ : state) {
        block.outputLines.push_back(outputLine(next++));
        edit.setPlainText(plainText(block, block.outputLines.size() - 500));
        benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
    }
}
BENCHMARK(BM_PeerPlainTextEditLiveWindow)->Unit(benchmark::kMillisecond);

// Arg 1: every line wraps at the width, so every line is shaped to count its rows.
void BM_FinishedBlockFirstLayout10k(benchmark::State& state) {
    ensureApplication();
    const Block block = blockOf(10'000, BlockStatus::finished(0), state.range(0) ? wrappingLine : outputLine);
    for (auto _ : state) {
        BlockView view;
        view.apply(block, inputs(false, 0));
        benchmark::DoNotOptimize(view.outputText()->sizeThatFits(width));
    }
}
BENCHMARK(BM_FinishedBlockFirstLayout10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Peer: the same text in a plain text editor and a full layout of its document at that width.
void BM_PeerPlainTextEditFirstLayout10k(benchmark::State& state) {
    ensureApplication();
    const QString text =
        plainText(blockOf(10'000, BlockStatus::finished(0), state.range(0) ? wrappingLine : outputLine));
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setPlainText(text);
        QTextDocument* document = edit.document();
        document->setTextWidth(width);
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            benchmark::DoNotOptimize(document->documentLayout()->blockBoundingRect(b));
    }
}
BENCHMARK(BM_PeerPlainTextEditFirstLayout10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The finished block laid out in a pane as wide as the editor, and its first screen painted.
void BM_FinishedBlockFirstScreen10k(benchmark::State& state) {
    ensureApplication();
    const Block block = blockOf(10'000, BlockStatus::finished(0));
    QImage screen(width, screenHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        BlockView view;
        view.apply(block, inputs(false, 0));
        view.resize(width, view.heightForWidth(width));
        view.render(&screen, QPoint(), QRegion(0, 0, width, screenHeight));
    }
}
BENCHMARK(BM_FinishedBlockFirstScreen10k)->Unit(benchmark::kMillisecond);

// Peer: the plain text editor given the same text and painted at the size of one screen.
void BM_PeerPlainTextEditFirstScreen10k(benchmark::State& state) {
    ensureApplication();
    const QString text = plainText(blockOf(10'000, BlockStatus::finished(0)));
    QImage screen(width, screenHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.resize(width, screenHeight);
        edit.setPlainText(text);
        edit.render(&screen);
    }
}
BENCHMARK(BM_PeerPlainTextEditFirstScreen10k)->Unit(benchmark::kMillisecond);

void BM_FinishedBlockSizedAgain10k(benchmark::State& state) {
    ensureApplication();
    const Block block = blockOf(10'000, BlockStatus::finished(0));
    BlockView view;
    view.apply(block, inputs(false, 0));
    view.outputText()->sizeThatFits(width);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.outputText()->sizeThatFits(width + 0.4));
}
BENCHMARK(BM_FinishedBlockSizedAgain10k)->Unit(benchmark::kMicrosecond);

// Peer: asking the plain text editor's laid-out document for its size again.
void BM_PeerPlainTextEditSizedAgain10k(benchmark::State& state) {
    ensureApplication();
    QPlainTextEdit edit;
    edit.setPlainText(plainText(blockOf(10'000, BlockStatus::finished(0))));
    edit.document()->setTextWidth(width);
    for (auto _ : state)
        benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
}
BENCHMARK(BM_PeerPlainTextEditSizedAgain10k)->Unit(benchmark::kMicrosecond);

} // namespace
