// The memory kit and kelvra-memory-mcp against their targets, each beside a peer measured in the
// same run:
//   search over 1,000 notes of 2 KB (< 30 ms)       beside `rg -i -c` over the same folder
//   index rewrite with 1,000 notes (< 50 ms)
//   observe of a 200x120 screen (< 0.3 ms)          beside splitting the screen into lines alone
//   start-up to the first initialize reply (< 20 ms) beside an MCP server on the official SDK
//                                                    under node, and `cat` echoing the line
#include "BenchProcess.h"
#include "memory-kit/MemoryNote.h"
#include "memory-kit/MemoryNoteStore.h"
#include "memory-kit/SessionFrameDiff.h"
#include "memory-kit/SessionJournalWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

namespace {

using namespace kelvra;
using namespace kelvra::memory;
using kelvra::bench::BenchProcess;
using kelvra::bench::BenchTempDir;

constexpr int noteCount = 1000;
constexpr std::size_t noteBytes = 2048;
constexpr const char* searchQuery = "token refresh retry";
constexpr const char* ripgrepPattern = "token|refresh|retry";

const char* const vocabulary[] = {
    "the",     "build",   "cache",   "agent",  "pane",     "socket",  "terminal", "token",   "refresh", "retry",
    "login",   "session", "journal", "index",  "memory",   "note",    "commit",   "branch",  "merge",   "diff",
    "worker",  "crew",    "queue",   "lock",   "file",     "folder",  "path",     "config",  "timeout", "signal",
    "process", "render",  "grid",    "scroll", "keyboard", "shortcut", "theme",   "layout",  "split",   "window",
    "fix",     "gotcha",  "because", "when",   "after",    "before",  "never",    "always",  "with",    "without"};

// 1,000 notes of about 2 KB of ordinary prose, the same on every run.
class NoteFolder final {
public:
    NoteFolder() : m_dir("kelvra-bench-notes") {
        std::mt19937 random(12345);
        std::uniform_int_distribution<std::size_t> word(0, std::size(vocabulary) - 1);
        const Date created = std::chrono::sys_days(std::chrono::year(2025) / 3 / 4);
        for (int i = 0; i < noteCount; ++i) {
            MemoryNote note;
            char name[32];
            std::snprintf(name, sizeof name, "note-%04d", i);
            note.name = name;
            note.description = std::string(vocabulary[word(random)]) + " " + vocabulary[word(random)] + " " +
                               vocabulary[word(random)];
            note.type = MemoryNote::allTypes[std::size_t(i) % MemoryNote::allTypes.size()];
            note.created = created;
            std::string line;
            while (note.fileText().size() < noteBytes) {
                line += vocabulary[word(random)];
                line += ' ';
                if (line.size() > 70) {
                    line.pop_back();
                    note.body += line + "\n";
                    line.clear();
                }
            }
            std::ofstream(m_dir.path() / (note.name + ".md"), std::ios::binary) << note.fileText();
        }
        MemoryNoteStore(m_dir.path()).rebuildIndex();
    }
    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    BenchTempDir m_dir;
};

NoteFolder& notes() {
    static NoteFolder folder;
    return folder;
}

void BM_MemorySearch1000Notes(benchmark::State& state) {
    const MemoryNoteStore store(notes().path());
    std::size_t hits = 0;
    for (auto _ : state) {
        auto result = store.search(searchQuery, 20);
        hits = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_MemorySearch1000Notes)->Unit(benchmark::kMillisecond);

// The peer: ripgrep counting matching lines of the same terms in the same folder, process start
// included (what an agent pays when it greps the folder itself).
void BM_PeerRipgrepCount1000Notes(benchmark::State& state) {
    if (!bench::hasProgram("rg")) {
        state.SkipWithError("ripgrep (rg) is not installed: apt-get install ripgrep");
        return;
    }
    const std::vector<std::string> arguments{"rg", "-i", "-c", ripgrepPattern, notes().path().string()};
    const auto environment = bench::currentEnvironment();
    std::size_t files = 0;
    for (auto _ : state) {
        std::string output;
        if (bench::runProgram(arguments, environment, &output) != 0) {
            state.SkipWithError("rg failed");
            return;
        }
        files = std::size_t(std::count(output.begin(), output.end(), '\n'));
    }
    state.counters["files"] = double(files);
}
BENCHMARK(BM_PeerRipgrepCount1000Notes)->Unit(benchmark::kMillisecond);

void BM_MemoryIndexRewrite1000Notes(benchmark::State& state) {
    const MemoryNoteStore store(notes().path());
    for (auto _ : state)
        store.rebuildIndex();
}
BENCHMARK(BM_MemoryIndexRewrite1000Notes)->Unit(benchmark::kMillisecond);

// A 200-column, 120-row screen of terminal text whose rows start at `firstRow` of an endless
// log, padded with spaces the way a grid snapshot is.
std::string screen(int firstRow, int variant = 0) {
    std::string text;
    for (int row = firstRow; row < firstRow + 120; ++row) {
        std::string line = "[" + std::to_string(variant) + ":" + std::to_string(row) + "] ";
        for (std::size_t w = std::size_t(row) * 7; line.size() < 150; ++w) {
            line += vocabulary[w % std::size(vocabulary)];
            line += ' ';
        }
        line.resize(200, ' ');
        text += line;
        text += '\n';
    }
    return text;
}

enum class ScreenChange { unchanged, scrolledOneLine, replaced };

// observe() as the pane recorder calls it, for the three kinds of screen it sees: the same
// screen again, one new line of output, and a screen unlike the last (written to the journal).
void BM_MemoryObserve200x120(benchmark::State& state) {
    const auto change = ScreenChange(state.range(0));
    BenchTempDir dir("kelvra-bench-journal");
    SessionJournalWriter writer(dir.path() / "journal.txt",
                                SessionJournalHeader{"bench", "claude", "/repo", std::chrono::system_clock::now()});
    constexpr int screens = 64;
    std::vector<std::string> frames;
    for (int i = 0; i < screens; ++i)
        frames.push_back(change == ScreenChange::unchanged         ? screen(0)
                         : change == ScreenChange::scrolledOneLine ? screen(i)
                                                                   : screen(0, i));
    const Date at = std::chrono::system_clock::now();
    std::size_t i = 0;
    for (auto _ : state)
        writer.observe(frames[i++ % screens], at);
}
BENCHMARK(BM_MemoryObserve200x120)
    ->ArgName("unchanged0_scrolled1_replaced2")
    ->Arg(int(ScreenChange::unchanged))
    ->Arg(int(ScreenChange::scrolledOneLine))
    ->Arg(int(ScreenChange::replaced))
    ->Unit(benchmark::kMicrosecond);

// The floor under observe: only cutting the screen into trimmed lines.
void BM_PeerFrameLinesOnly200x120(benchmark::State& state) {
    const std::string text = screen(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SessionFrameDiff::frameLines(text));
}
BENCHMARK(BM_PeerFrameLinesOnly200x120)->Unit(benchmark::kMicrosecond);

const std::string initializeLine =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"kelvra-bench","version":"1.0.0"}}})"
    "\n";

// One start of a stdio server up to its answer to initialize; the exit afterwards is not timed.
void timeFirstReply(benchmark::State& state, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::filesystem::path& cwd) {
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<BenchProcess> process;
        try {
            process = std::make_unique<BenchProcess>(arguments, environment, cwd);
            process->write(initializeLine);
            const std::string reply = process->readLine();
            if (reply.find("\"protocolVersion\"") == std::string::npos && reply != initializeLine)
                throw std::runtime_error("unexpected reply: " + reply);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e3);
        process.reset();
    }
    // A loaded machine stretches a few starts a lot; the median shows the usual one.
    state.counters["p50_ms"] = bench::percentile(samples, 50);
}

std::vector<std::string> childEnvironment(const std::filesystem::path& home) {
    std::vector<std::string> environment{"HOME=" + home.string(), "KELVRA_MEMORY_ROOT=" + (home / "memory").string()};
    if (const char* path = std::getenv("PATH"))
        environment.push_back(std::string("PATH=") + path);
    return environment;
}

void BM_MemoryToolStartupToInitializeReply(benchmark::State& state) {
    BenchTempDir home("kelvra-bench-home");
    timeFirstReply(state, {KELVRA_MEMORY_MCP_BINARY}, childEnvironment(home.path()), home.path());
}
BENCHMARK(BM_MemoryToolStartupToInitializeReply)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The floor: starting a small program that hands the line straight back.
void BM_PeerCatEchoStartup(benchmark::State& state) {
    BenchTempDir home("kelvra-bench-home");
    timeFirstReply(state, {"cat"}, childEnvironment(home.path()), home.path());
}
BENCHMARK(BM_PeerCatEchoStartup)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// Installs the pinned SDK once (outside any timing); false with the reason on failure.
bool nodePeerReady(std::string& reason) {
    static const std::string failure = [] {
        if (!bench::hasProgram("node") || !bench::hasProgram("npm"))
            return std::string("node and npm are needed for the SDK peer: apt-get install nodejs npm");
        const int status = bench::runProgram({"bash", KELVRA_BENCH_NODE_SOURCE "/install.sh", KELVRA_BENCH_NODE_WORK},
                                             bench::currentEnvironment());
        return status == 0 ? std::string() : std::string("npm could not install the pinned MCP SDK");
    }();
    reason = failure;
    return failure.empty();
}

void BM_PeerNodeSdkServerStartupToInitializeReply(benchmark::State& state) {
    std::string reason;
    if (!nodePeerReady(reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    BenchTempDir home("kelvra-bench-home");
    timeFirstReply(state, {"node", "mcp-peer-server.mjs"}, childEnvironment(home.path()), KELVRA_BENCH_NODE_WORK);
}
BENCHMARK(BM_PeerNodeSdkServerStartupToInitializeReply)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
