// The memory kit and kelvra-memory-mcp against their targets, each beside a peer measured in the
// same run:
//   search over 1,000 notes of 2 KB (< 30 ms)       beside `rg -i -c` over the same folder
//   index rewrite with 1,000 notes (< 50 ms)
//   observe of a 200x120 screen (< 0.3 ms)          beside splitting the screen into lines alone
//   start-up to the first initialize reply (< 20 ms) beside an MCP server on the official SDK
//                                                    under node, and `cat` echoing the line
//   latestContextTokens on a 256 KiB tail (< 3 ms)   beside `tail -c 262144 | jq -c
//                                                    'select(.message.usage)' | tail -1`
//   10 Claude Code panes, slots expired, 256 KiB tails (< 16 ms): the probe's share of the
//                                                    worst capture pass
//   a capture pass over 20 panes, frames unchanged, probe cached (< 3 ms) beside reading the
//                                                    20 screens' text alone
#include "BenchProcess.h"
#include "AppModel/AppModel.h"
#include "Memory/ClaudeContextProbe.h"
#include "Settings/SettingsStore.h"
#include "memory-kit/MemoryNote.h"
#include "memory-kit/MemoryNoteStore.h"
#include "memory-kit/SessionFrameDiff.h"
#include "memory-kit/SessionJournalWriter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>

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

// A Claude Code transcript of about 300 KiB: user and tool lines around replies with usage, the
// newest reply last, as a long session leaves it.
std::string transcriptText() {
    std::string text;
    int turn = 0;
    while (text.size() < 300 * 1024) {
        ++turn;
        text += R"({"type":"user","isSidechain":false,"timestamp":"2025-03-04T17:05:09.123Z","message":{"role":"user","content":[{"type":"tool_result","content":")" +
                std::string(900, 'o') + R"("}]}})" + "\n";
        text += R"({"type":"assistant","isSidechain":false,"timestamp":"2025-03-04T17:05:10.456Z","message":{"model":"claude-sonnet-4","role":"assistant","content":[{"type":"text","text":")" +
                std::string(400, 't') + R"("}],"usage":{"input_tokens":)" + std::to_string(turn) +
                R"(,"cache_creation_input_tokens":2000,"cache_read_input_tokens":40000,"output_tokens":300}}})" + "\n";
    }
    return text;
}

const BenchTempDir& transcripts() {
    static BenchTempDir dir("kelvra-bench-transcripts");
    static const bool written = [] {
        std::ofstream(dir.path() / "t.jsonl") << transcriptText();
        return true;
    }();
    (void)written;
    return dir;
}

void BM_ProbeLatestContextTokens256KiB(benchmark::State& state) {
    const auto tail = kelvra::ClaudeContextProbe::readTail(transcripts().path() / "t.jsonl", 262144);
    std::int64_t tokens = 0;
    for (auto _ : state) {
        const auto reply = kelvra::ClaudeContextProbe::latestContextTokens(*tail);
        tokens = reply ? reply->tokens : 0;
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = double(tokens);
}
BENCHMARK(BM_ProbeLatestContextTokens256KiB)->Unit(benchmark::kMillisecond);

void BM_PeerTailJqLastUsage256KiB(benchmark::State& state) {
    if (!bench::hasProgram("jq")) {
        state.SkipWithError("jq is not installed: apt-get install jq");
        return;
    }
    const std::string file = (transcripts().path() / "t.jsonl").string();
    const std::vector<std::string> arguments{
        "sh", "-c", "tail -c 262144 '" + file + "' | jq -c 'select(.message.usage)' 2>/dev/null | tail -1"};
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        std::string output;
        bench::runProgram(arguments, environment, &output);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_PeerTailJqLastUsage256KiB)->Unit(benchmark::kMillisecond);

// Ten Claude Code panes in ten folders, every slot expired and every transcript changed since the
// last pass: ten folder listings and ten 256 KiB reads and scans.
void BM_ProbeTenPanesExpiredSlots256KiB(benchmark::State& state) {
    BenchTempDir home("kelvra-bench-claude-home");
    const std::string text = transcriptText();
    std::vector<std::string> folders;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 10; ++i) {
        folders.push_back("/work/project-" + std::to_string(i));
        const auto dir = home.path() / ".claude" / "projects" / kelvra::ClaudeContextProbe::projectDirectoryName(folders.back());
        std::filesystem::create_directories(dir);
        files.push_back(dir / "session.jsonl");
        std::ofstream(files.back()) << text;
    }
    kelvra::ClaudeContextProbe probe([] { return kelvra::ClaudeContextProbe::Environment{}; },
                                     [&] { return home.path(); });
    auto now = std::chrono::system_clock::now();
    std::int64_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        now += std::chrono::seconds(11);
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
        const struct timespec stamp[2] = {{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000},
                                          {nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000}};
        for (const auto& file : files)
            ::utimensat(AT_FDCWD, file.c_str(), stamp, 0);
        state.ResumeTiming();
        for (const std::string& folder : folders)
            found += probe.estimate(folder, now).has_value();
    }
    state.counters["reads"] = double(probe.transcriptReads());
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ProbeTenPanesExpiredSlots256KiB)->Unit(benchmark::kMillisecond);

// Twenty terminal panes of an application model in twenty folders, each running a Claude Code
// stand-in (the pty helper's full-screen program under the name "claude") with a fresh transcript,
// under a private home. Made once; the panes live as long as the program.
struct CapturePanes {
    BenchTempDir home{"kelvra-bench-capture-home"};
    BenchTempDir tools{"kelvra-bench-capture-tools"};
    std::unique_ptr<AppModel> model;
    std::vector<Uuid> panes;
    std::string failure;

    CapturePanes() {
        static int argc = 1;
        static char name[] = "memory_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("SHELL", "/bin/bash", 1);
        std::ofstream(home.path() / ".bashrc") << "";
        const auto script = tools.path() / "claude";
        std::ofstream(script) << "#!/bin/sh\nexec '" KELVRA_BENCH_PTY_HELPER "' screen \"$*\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>());
        for (int i = 0; i < 20; ++i) {
            const auto folder = home.path() / ("project-" + std::to_string(i));
            std::filesystem::create_directories(folder);
            const auto workspace = model->addTab(folder.string(), false, false);
            panes.push_back(workspace->allLeaves().front().id);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<bool> launched(panes.size(), false);
        const auto ready = [&] {
            bool all = true;
            for (std::size_t i = 0; i < panes.size(); ++i) {
                TerminalSession* session = model->terminalSessions().find(panes[i]);
                const CLIAgentSessionTracker* tracker = model->agentTrackers().find(panes[i]);
                if (!launched[i] && session && session->isShellRunning()) {
                    session->submit(script.string() + " screen of pane " + std::to_string(i));
                    launched[i] = true;
                }
                all = all && session && session->fullScreenProgramText() && tracker && tracker->agent();
            }
            return all;
        };
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) {
                failure = "the panes never showed their programs";
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        for (const Uuid& pane : panes) {
            const std::string folder = model->terminalSessions().find(pane)->hostWorkingDirectory();
            const auto dir = home.path() / ".claude" / "projects" / ClaudeContextProbe::projectDirectoryName(folder);
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "session.jsonl") << transcriptText();
        }
        model->startMemory();
        if (model->memory().recordingPaneIDs().size() != panes.size())
            failure = "not every pane was recorded";
    }
};

CapturePanes& capturePanes() {
    static CapturePanes panes;
    return panes;
}

void BM_CapturePass20PanesUnchanged(benchmark::State& state) {
    CapturePanes& fixture = capturePanes();
    if (!fixture.failure.empty()) {
        state.SkipWithError(fixture.failure.c_str());
        return;
    }
    for (auto _ : state)
        fixture.model->memory().start(); // one pass at once
    state.counters["estimates"] = double(fixture.model->memory().contextEstimates().size());
    state.counters["reads"] = double(fixture.model->memory().contextProbe().transcriptReads());
}
BENCHMARK(BM_CapturePass20PanesUnchanged)->Unit(benchmark::kMillisecond);

void BM_PeerReadTwentyScreens(benchmark::State& state) {
    CapturePanes& fixture = capturePanes();
    if (!fixture.failure.empty()) {
        state.SkipWithError(fixture.failure.c_str());
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const Uuid& pane : fixture.panes)
            bytes += fixture.model->terminalSessions().find(pane)->fullScreenProgramText()->size();
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_PeerReadTwentyScreens)->Unit(benchmark::kMillisecond);

} // namespace
