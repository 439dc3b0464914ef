// Throughput of the terminal core on five corpora: the parser alone, parser + block recorder
// (alone, with a live snapshot per chunk, and with the live output updated in place per chunk),
// parser + built-in grid, the libghostty-vt engine (raw bytes, then the styled lines the session
// publishes after every chunk), and libvterm (screen layer) alone on the same bytes, in 64 KiB
// chunks as the pseudo-terminal delivers them. Figures are bytes per second.
#include <vterm.h>

#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include <deque>

#include "Terminal/AnsiParser.h"
#include "Terminal/BlockRecorder.h"
#include "Terminal/Ghostty/GhosttyGridEngine.h"
#include "Terminal/TerminalGridModel.h"

using namespace kelvra;

namespace {

constexpr std::size_t kCorpusSize = 4 * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

std::string repeatTo(const std::string& unit) {
    std::string out;
    out.reserve(kCorpusSize + unit.size());
    while (out.size() < kCorpusSize)
        out += unit;
    return out;
}

std::string plainAscii() {
    std::string unit;
    for (int i = 0; i < 200; ++i) {
        std::string line = "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog 0123456789";
        line.resize(79, '.');
        unit += line + "\r\n";
    }
    return repeatTo(unit);
}

std::string denseSgr() {
    std::string unit;
    for (int i = 0; i < 200; ++i) {
        for (int w = 0; w < 8; ++w)
            unit += "\x1B[1;38;5;" + std::to_string((i * 8 + w) % 256) + "mword" + std::to_string(w) + "\x1B[0m ";
        unit += "\x1B[48;2;10;20;" + std::to_string(i % 256) + "mend\x1B[m\r\n";
    }
    return repeatTo(unit);
}

std::string wideUtf8() {
    std::string unit;
    for (int i = 0; i < 200; ++i)
        unit += "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6 caf\xC3\xA9 na\xC3\xAFve \xF0\x9F\x98\x80\xF0\x9F\x9A\x80 "
                "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF "
                "e\xCC\x81\r\n";
    return repeatTo(unit);
}

std::string fullScreenRedraws() {
    std::string unit;
    for (int frame = 0; frame < 20; ++frame) {
        unit += "\x1B[?25l\x1B[H";
        for (int row = 1; row <= 24; ++row) {
            unit += "\x1B[" + std::to_string(row) + ";1H\x1B[" + std::to_string(30 + (row + frame) % 8) + "m";
            unit += std::to_string(frame) + " cpu " + std::string(std::size_t(20 + row % 30), '|');
            unit += "\x1B[0m\x1B[K\x1B[" + std::to_string(row) + ";70H\x1B[7m" + std::to_string(row * frame) + "\x1B[27m";
        }
        unit += "\x1B[24;1H\x1B[?25h";
    }
    return repeatTo(unit);
}

std::string programCapture() {
    std::string unit;
    for (const char* name : {"vim", "htop", "less", "gitlog", "ls"}) {
        std::ifstream file(std::string(KELVRA_TERMINAL_FIXTURES) + "/" + name + ".bin", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        unit += text.str();
    }
    return repeatTo(unit);
}

const std::string& corpus(int index) {
    static const std::string corpora[] = {plainAscii(), denseSgr(), wideUtf8(), fullScreenRedraws(), programCapture()};
    return corpora[index];
}

const char* corpusName(int index) {
    static const char* names[] = {"plain_ascii", "dense_sgr", "utf8_wide", "cursor_redraws", "program_capture"};
    return names[index];
}

template <typename Consume>
void runChunks(benchmark::State& state, const std::string& bytes, Consume&& consume) {
    for (auto _ : state) {
        for (std::size_t at = 0; at < bytes.size(); at += kChunk)
            consume(std::string_view(bytes).substr(at, kChunk));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.SetLabel(corpusName(int(state.range(0))));
}

void Parser(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    AnsiParser parser;
    std::size_t tokens = 0;
    runChunks(state, bytes, [&](std::string_view chunk) { parser.feed(chunk, [&](const AnsiToken&) { ++tokens; }); });
    benchmark::DoNotOptimize(tokens);
}

void ParserRecorder(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    AnsiParser parser;
    BlockRecorder recorder;
    runChunks(state, bytes, [&](std::string_view chunk) { parser.feed(chunk, [&](const AnsiToken& t) { recorder.handle(t); }); });
    benchmark::DoNotOptimize(recorder.lineCount());
}

// The path of a running command block in a session: the recorder's live snapshot is taken
// after every chunk.
void ParserRecorderSnapshot(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    AnsiParser parser;
    BlockRecorder recorder;
    std::size_t lines = 0;
    runChunks(state, bytes, [&](std::string_view chunk) {
        parser.feed(chunk, [&](const AnsiToken& t) { recorder.handle(t); });
        lines += recorder.snapshot().size();
    });
    benchmark::DoNotOptimize(lines);
}

// The same with the live output kept between chunks and brought up to date in place.
void ParserRecorderUpdate(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    AnsiParser parser;
    BlockRecorder recorder;
    std::deque<StyledLine> live;
    runChunks(state, bytes, [&](std::string_view chunk) {
        parser.feed(chunk, [&](const AnsiToken& t) { recorder.handle(t); });
        recorder.updateSnapshot(live);
    });
    benchmark::DoNotOptimize(live.size());
}

void ParserGrid(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    AnsiParser parser;
    TerminalGridModel grid(80, 24);
    runChunks(state, bytes, [&](std::string_view chunk) { parser.feed(chunk, [&](const AnsiToken& t) { grid.handle(t); }); });
    benchmark::DoNotOptimize(grid.styledLines().size());
}

void GhosttyEngine(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    auto engine = GhosttyGridEngine::create(80, 24);
    std::size_t lines = 0;
    runChunks(state, bytes, [&](std::string_view chunk) {
        engine->feedRaw(chunk);
        lines += engine->styledLines().size();
    });
    benchmark::DoNotOptimize(lines);
}

void Libvterm(benchmark::State& state) {
    const std::string& bytes = corpus(int(state.range(0)));
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    runChunks(state, bytes, [&](std::string_view chunk) { vterm_input_write(vt, chunk.data(), chunk.size()); });
    vterm_free(vt);
}

} // namespace

BENCHMARK(Parser)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(ParserRecorder)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(ParserRecorderSnapshot)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(ParserRecorderUpdate)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(ParserGrid)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(GhosttyEngine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(Libvterm)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
