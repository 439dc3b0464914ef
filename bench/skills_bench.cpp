// The skill and slash-command libraries at their two hot spots: a slash-command refresh of 10
// repositories with 50 commands each (and 50 user commands) exported to all four agents, cold
// (every file written) and unchanged (nothing written), and the "#" suggestions over 1,536 skills
// as each keystroke asks for them. The peer is `find -name '*.md'` over the same command folders,
// the least a refresh must do to list them.
#include "BenchProcess.h"

#include "Skills/SkillStore.h"
#include "SlashCommands/SlashCommandStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr int kRepositories = 10;
constexpr int kCommandsEach = 50;
constexpr int kSkillsPerScope = 512;

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

const std::array<const char*, 8> kWords{"deploy", "review", "lint", "release", "migrate", "test", "docs", "triage"};

std::string commandName(int i) {
    return std::string(kWords[std::size_t(i) % kWords.size()]) + "-" + std::to_string(i);
}

// A home with the four agents' folders, 50 user commands and 512 personal skills; ten
// repositories with 50 commands each; a built-in folder and one repository with 512 skills each.
struct Fixture {
    bench::BenchTempDir dir{"kelvra-skills-bench"};
    fs::path home = dir.path() / "home";
    std::vector<std::string> roots;
    std::vector<std::string> commandFolders;

    Fixture() {
        for (const char* marker : {".codex", ".factory", ".gemini", ".config/opencode"})
            fs::create_directories(home / marker);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("CLAUDE_CONFIG_DIR");
        const std::string body = "---\ndescription: A command\n---\nDo $ARGUMENTS with care, then report.\n";
        for (int c = 0; c < kCommandsEach; ++c)
            writeFile(home / ".claude/commands" / (commandName(c) + ".md"), body);
        commandFolders.push_back((home / ".claude/commands").string());
        for (int r = 0; r < kRepositories; ++r) {
            const fs::path root = dir.path() / ("repo" + std::to_string(r));
            fs::create_directories(root / ".git");
            for (int c = 0; c < kCommandsEach; ++c)
                writeFile(root / ".claude/commands" / (commandName(c + 100) + ".md"), body);
            roots.push_back(root.string());
            commandFolders.push_back((root / ".claude/commands").string());
        }
        for (int s = 0; s < kSkillsPerScope; ++s) {
            const std::string text = "---\ndescription: A skill\n---\nSteps to follow.\n";
            writeFile(dir.path() / "builtin" / ("b-" + commandName(s)) / "SKILL.md", text);
            writeFile(home / ".claude/skills" / ("u-" + commandName(s)) / "SKILL.md", text);
            writeFile(dir.path() / "repo0/.claude/skills" / ("p-" + commandName(s)) / "SKILL.md", text);
        }
    }

    void removeExports() const {
        for (const char* folder : {".codex/prompts", ".factory/commands", ".gemini/commands", ".config/opencode/command"})
            fs::remove_all(home / folder);
        for (const std::string& root : roots)
            for (const char* folder : {".factory", ".gemini", ".opencode"})
                fs::remove_all(fs::path(root) / folder);
        fs::remove(dir.path() / "exports.json");
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

template <class Store> void waitFor(const Store& store) {
    while (store.isRefreshing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_SlashRefreshColdExport(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.removeExports();
        SlashCommandStore store(f.dir.path() / "exports.json");
        state.ResumeTiming();
        store.refresh(f.roots, true, true);
        waitFor(store);
        written = store.manifest().files.size();
    }
    state.counters["files"] = double(written);
}
BENCHMARK(BM_SlashRefreshColdExport)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SlashRefreshUnchanged(benchmark::State& state) {
    Fixture& f = fixture();
    f.removeExports();
    SlashCommandStore store(f.dir.path() / "exports.json");
    store.refresh(f.roots, true, true);
    waitFor(store);
    const auto manifestTime = fs::last_write_time(f.dir.path() / "exports.json");
    for (auto _ : state) {
        store.refresh(f.roots, true, true);
        waitFor(store);
    }
    if (fs::last_write_time(f.dir.path() / "exports.json") != manifestTime)
        state.SkipWithError("an unchanged refresh saved the manifest");
    state.SetLabel(*store.lastRefreshSummary());
}
BENCHMARK(BM_SlashRefreshUnchanged)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PeerFindMarkdown(benchmark::State& state) {
    std::vector<std::string> arguments{"/usr/bin/find"};
    for (const std::string& folder : fixture().commandFolders)
        arguments.push_back(folder);
    arguments.insert(arguments.end(), {"-name", "*.md"});
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        std::string output;
        if (bench::runProgram(arguments, environment, &output) != 0)
            state.SkipWithError("find failed");
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_PeerFindMarkdown)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SkillSuggestionsPerKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    SkillStore store(f.dir.path() / "installs.json", f.dir.path() / "builtin");
    store.refresh({f.roots.front()});
    waitFor(store);
    if (store.skills().size() != 3 * kSkillsPerScope)
        state.SkipWithError("the library is not complete");
    const std::string workingDirectory = f.roots.front();
    const std::array<const char*, 6> keystrokes{"", "d", "de", "dep", "depl", "deplo"};
    store.suggestions("", workingDirectory, 6); // warm: the repository root is cached
    std::size_t i = 0;
    for (auto _ : state) {
        auto suggested = store.suggestions(keystrokes[i++ % keystrokes.size()], workingDirectory, 6);
        benchmark::DoNotOptimize(suggested);
    }
}
BENCHMARK(BM_SkillSuggestionsPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
