// The recycle review's text work against its targets, each beside a peer in the same run:
//   BriefingMarkdown::parse of a 100 KB briefing (< 5 ms)   beside Debian's cmark-gfm parsing the
//                                                           same text (libcmark-gfm, in process)
//   RecycleBriefingStats::measure of 100 KB (< 2 ms: it runs on every keystroke)
//                                                           beside counting its grapheme clusters
//                                                           alone with QTextBoundaryFinder
#include "Recycle/BriefingInline.h"
#include "Recycle/BriefingMarkdown.h"
#include "Recycle/RecycleBriefingStats.h"

#include <benchmark/benchmark.h>

#include <QTextBoundaryFinder>

#ifdef KELVRA_HAVE_CMARK_GFM
#include <cmark-gfm.h>
#endif

#include <string>
#include <variant>

namespace {

using namespace kelvra;

// A distilled briefing's shape: sections of headings, prose with inline styles, lists, commands
// in fences and rules, repeated to `bytes`.
std::string briefing(std::size_t bytes, bool accents) {
    const std::string section =
        std::string("## Current state\n\nThe **parser** now reads `config.toml` and the *legacy* format; see "
                    "[the notes](https://example.org/notes). ~~Old lexer~~ is gone.\nA second line of the same "
                    "paragraph keeps going with plain words for a while.\n\n") +
        (accents ? "Caf\u00E9 na\u0131\u0308ve r\u00E9sum\u00E9 \U0001F680 \u4E2D\u6587\n\n" : "") +
        "- done: tokenizer and `Lexer::next`\n- done: error recovery\n  continued on a second line\n"
        "* pending: the *fuzz* corpus\n\n1. wire the CLI\n2) run `ctest -R parser`\n3. update **docs**\n\n"
        "```bash\n$ cmake --build build --target parser\n  indented output line\n```\n\n---\n\n";
    std::string text = "Context restore from Kelvra Memory \u2014 this pane's session (recycled):\n\n";
    while (text.size() < bytes)
        text += section;
    text.resize(bytes);
    return text;
}

const QString& briefingText() {
    static const QString text = QString::fromStdString(briefing(100 * 1024, false));
    return text;
}

void BM_BriefingParse(benchmark::State& state) {
    const QString& text = briefingText();
    for (auto _ : state)
        benchmark::DoNotOptimize(BriefingMarkdown::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.toUtf8().size());
}
BENCHMARK(BM_BriefingParse)->Unit(benchmark::kMillisecond);

// The blocks and every block's inline runs: all the reading the preview does.
void BM_BriefingParseAndInline(benchmark::State& state) {
    const QString& text = briefingText();
    for (auto _ : state) {
        std::size_t runs = 0;
        for (const BriefingMarkdown::Block& block : BriefingMarkdown::parse(text)) {
            const auto count = [&](const QString& inlineText) {
                if (const auto interpreted = BriefingInline::interpret(inlineText))
                    runs += interpreted->size();
            };
            if (const auto* heading = std::get_if<BriefingMarkdown::Heading>(&block))
                count(heading->text);
            else if (const auto* paragraph = std::get_if<BriefingMarkdown::Paragraph>(&block))
                count(paragraph->text);
            else if (const auto* bullets = std::get_if<BriefingMarkdown::Bullets>(&block))
                for (const QString& item : bullets->items)
                    count(item);
            else if (const auto* numbered = std::get_if<BriefingMarkdown::Numbered>(&block))
                for (const QString& item : numbered->items)
                    count(item);
        }
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(BM_BriefingParseAndInline)->Unit(benchmark::kMillisecond);

#ifdef KELVRA_HAVE_CMARK_GFM
// The peer: a full CommonMark reader (blocks and inlines) over the same bytes.
void BM_CmarkGfmParse(benchmark::State& state) {
    const std::string text = briefingText().toStdString();
    for (auto _ : state) {
        cmark_node* document = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_CmarkGfmParse)->Unit(benchmark::kMillisecond);
#endif

void BM_StatsMeasure(benchmark::State& state) {
    const QString text = QString::fromStdString(briefing(100 * 1024, state.range(0) != 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RecycleBriefingStats::measure(text));
}
BENCHMARK(BM_StatsMeasure)->Arg(0)->Arg(1)->ArgNames({"accents"})->Unit(benchmark::kMillisecond);

void BM_GraphemeCountPeer(benchmark::State& state) {
    const QString text = QString::fromStdString(briefing(100 * 1024, state.range(0) != 0));
    for (auto _ : state) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        std::int64_t count = 0;
        while (finder.toNextBoundary() != -1)
            ++count;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_GraphemeCountPeer)->Arg(0)->Arg(1)->ArgNames({"accents"})->Unit(benchmark::kMillisecond);

} // namespace
