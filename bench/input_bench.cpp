// The composer's per-keystroke work beside the tools a shell user would reach for: the history's
// fuzzy search over 5,000 commands (score and stable sort) beside `fzf --filter` on the same lines;
// path completion in a folder of 10,000 entries, cold and warm, beside `compgen -f`; the scan of
// the search path beside `compgen -c`; and a save of a 20,000-entry command log beside
// `jq -S .` re-encoding the same file.
#include "BenchProcess.h"

#include "Completion/CommandHistory.h"
#include "Completion/CompletionEngine.h"
#include "Input/PaneCommandLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr std::size_t kHistoryCommands = 5000;
constexpr int kFolderEntries = 10'000;
constexpr std::size_t kLogEntries = 20'000;
const char* const kHistoryQuery = "gco";

const std::array<const char*, 10> kCommandShapes{
    "git checkout feature/branch-", "npm run test -- --grep case-", "docker compose logs -f service-",
    "cargo build --release --bin tool-", "kubectl get pods -n team-", "grep -rn TODO src/module-",
    "python3 scripts/migrate.py --step ", "make -C build target-", "ssh deploy@host-", "git commit -m 'fix issue "};

struct InputFixture {
    bench::BenchTempDir dir{"kelvra-input-bench"};
    fs::path bigFolder = dir.path() / "big";
    fs::path historyFile = dir.path() / "history.json";
    fs::path historyLines = dir.path() / "history.txt";
    fs::path logFile = dir.path() / "pane_command_log.json";
    std::string lines;

    InputFixture() {
        fs::create_directories(bigFolder);
        for (int i = 1; i <= kFolderEntries; ++i)
            std::fclose(std::fopen((bigFolder / ("file" + std::to_string(i))).c_str(), "w"));
        std::vector<CommandHistory::Entry> history;
        for (std::size_t i = 0; i < kHistoryCommands; ++i) {
            const std::string command = kCommandShapes[i % kCommandShapes.size()] + std::to_string(i);
            history.push_back({Uuid::random(), command, "/p",
                               IsoDate::fromUnixSeconds(1'700'000'000 + std::int64_t(i)), 1});
            lines += command + "\n";
        }
        std::ofstream(historyFile) << CommandHistory::encode(history);
        std::ofstream(historyLines) << lines;
        std::vector<PaneCommandLog::Entry> log;
        for (std::size_t i = 0; i < kLogEntries; ++i)
            log.push_back({Uuid::random(), Uuid::random(), PaneCommandLog::Kind::command,
                           kCommandShapes[i % kCommandShapes.size()] + std::to_string(i), std::nullopt,
                           "/home/user/project", IsoDate::fromUnixSeconds(1'700'000'000 + std::int64_t(i)), 0, 1.25});
        std::ofstream(logFile) << PaneCommandLog::encode(log);
    }
};

InputFixture& inputFixture() {
    static InputFixture instance;
    return instance;
}

void runPeer(benchmark::State& state, const std::vector<std::string>& arguments, const fs::path& cwd = {},
             const std::string& input = {}) {
    if (!bench::hasProgram(arguments.front())) {
        state.SkipWithError((arguments.front() + " is not installed").c_str());
        return;
    }
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        bench::BenchProcess process(arguments, environment, cwd);
        process.write(input);
        process.closeInput();
        std::string output;
        process.finish(&output);
        benchmark::DoNotOptimize(output);
    }
}

void BM_HistorySearch5000(benchmark::State& state) {
    const CommandHistory history(inputFixture().historyFile);
    if (history.entries().size() != kHistoryCommands)
        state.SkipWithError("the history did not load");
    std::size_t found = 0;
    for (auto _ : state) {
        const auto ranked = history.search(kHistoryQuery, kHistoryCommands);
        found = ranked.size();
        benchmark::DoNotOptimize(ranked);
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_HistorySearch5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerFzfFilter5000(benchmark::State& state) {
    runPeer(state, {"fzf", "--filter", kHistoryQuery}, {}, inputFixture().lines);
}
BENCHMARK(BM_PeerFzfFilter5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CompleteBigFolderCold(benchmark::State& state) {
    const std::string folder = inputFixture().bigFolder.string();
    for (auto _ : state) {
        CompletionEngine engine(std::vector<std::string>{});
        auto result = engine.complete("ls file99", folder);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CompleteBigFolderCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CompleteBigFolderWarm(benchmark::State& state) {
    const std::string folder = inputFixture().bigFolder.string();
    CompletionEngine engine(std::vector<std::string>{});
    engine.complete("ls ", folder);
    const std::array<const char*, 4> keystrokes{"ls ", "ls f", "ls file9", "ls file99"};
    std::size_t i = 0;
    for (auto _ : state) {
        auto result = engine.complete(keystrokes[i++ % keystrokes.size()], folder);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CompleteBigFolderWarm)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerCompgenFiles(benchmark::State& state) {
    runPeer(state, {"bash", "-c", "compgen -f file99"}, inputFixture().bigFolder);
}
BENCHMARK(BM_PeerCompgenFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SearchPathScan(benchmark::State& state) {
    std::size_t executables = 0;
    for (auto _ : state) {
        CompletionEngine engine; // PATH and the system folders, scanned on the first command completion
        auto result = engine.complete("g", "/");
        executables = result ? result->items.size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["items"] = double(executables);
}
BENCHMARK(BM_SearchPathScan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerCompgenCommands(benchmark::State& state) {
    runPeer(state, {"bash", "-c", "compgen -c"});
}
BENCHMARK(BM_PeerCompgenCommands)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CommandLogSave20000(benchmark::State& state) {
    const fs::path file = inputFixture().dir.path() / "saved_log.json";
    fs::copy_file(inputFixture().logFile, file, fs::copy_options::overwrite_existing);
    PaneCommandLog log(file);
    if (log.entries().size() != kLogEntries)
        state.SkipWithError("the log did not load");
    for (auto _ : state)
        log.saveNow();
    state.counters["bytes"] = double(fs::file_size(file));
}
BENCHMARK(BM_CommandLogSave20000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CommandLogEncode20000(benchmark::State& state) {
    const PaneCommandLog log(inputFixture().logFile);
    for (auto _ : state) {
        auto bytes = PaneCommandLog::encode(log.entries());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_CommandLogEncode20000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerJqReencodeLog(benchmark::State& state) {
    runPeer(state, {"jq", "-S", ".", inputFixture().logFile.string()});
}
BENCHMARK(BM_PeerJqReencodeLog)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
