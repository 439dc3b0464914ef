// The look-ups of one composer keystroke with warm caches, in a working folder of 10,000 entries
// and with 60 slash commands and 60 skills in the libraries: a slash-command prefix, a "#" skill
// mention, an "@" file mention and an active shell completion, each timed per keystroke through
// the whole change reaction (all four refreshes run on every edit). Beside `bash -c 'compgen -f'`
// over the same folder, the shell's own file completion. Per-keystroke medians and 95th
// percentiles are printed as counters (target: p95 at most 4 ms).
#include "BenchProcess.h"

#include "Completion/CommandHistory.h"
#include "Completion/CompletionEngine.h"
#include "Composer/ComposerSession.h"
#include "Composer/InputComposer.h"
#include "Skills/SkillStore.h"
#include "SlashCommands/SlashCommandStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr int kFolderEntries = 10'000;
constexpr int kLibraryEntries = 60;

class IdleShell final : public ComposerSession {
public:
    explicit IdleShell(std::string folder) : m_folder(std::move(folder)) {}
    std::string workingDirectory() const override { return m_folder; }
    std::optional<std::string> gitBranch() const override { return std::nullopt; }
    void submit(const std::string&) override {}
    void cancelCurrentCommand() override {}

private:
    std::string m_folder;
};

void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

struct Fixture {
    bench::BenchTempDir dir{"kelvra-composer-bench"};
    fs::path folder = dir.path() / "big";
    fs::path home = dir.path() / "home";

    Fixture() {
        // The libraries read the user's Claude folder: point them at a private one.
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("CLAUDE_CONFIG_DIR", (home / ".claude").c_str(), 1);
        fs::create_directories(folder);
        for (int i = 1; i <= kFolderEntries; ++i)
            std::fclose(std::fopen((folder / ("file" + std::to_string(i))).c_str(), "w"));
        for (int i = 0; i < kLibraryEntries; ++i) {
            const std::string name = (i % 2 ? "review-" : "deploy-") + std::to_string(i);
            writeFile(home / ".claude/commands" / (name + ".md"), "---\ndescription: " + name + "\n---\nDo it.\n");
            writeFile(home / ".claude/skills" / name / "SKILL.md", "---\ndescription: " + name + "\n---\nDo it.\n");
        }
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// One composer over warm libraries, history and completion caches.
struct Composer {
    IdleShell shell{fixture().folder.string()};
    CommandHistory history{fixture().dir.path() / "history.json"};
    SlashCommandStore slashCommands{fixture().dir.path() / "exports.json"};
    SkillStore skills{fixture().dir.path() / "installs.json", std::nullopt};
    CompletionEngine engine{std::vector<std::string>{}};
    InputComposer composer{shell, history, slashCommands, skills, engine};

    Composer() {
        slashCommands.refresh({}, true, false);
        skills.refresh({});
        while (slashCommands.isRefreshing() || skills.isRefreshing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};

// The per-iteration median, 95th percentile and maximum, in milliseconds, as counters.
void reportPercentiles(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    state.counters["max_ms"] = samples.back();
}

// Times each keystroke on its own; the counters give the per-keystroke median and 95th percentile.
void timeKeystrokes(benchmark::State& state, Composer& c, const std::vector<std::string>& keystrokes,
                    InputComposer::Popup expected) {
    for (const auto& text : keystrokes) // warm every cache on the way
        c.composer.setText(text);
    std::vector<double> samples;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& text = keystrokes[i++ % keystrokes.size()];
        const auto start = std::chrono::steady_clock::now();
        c.composer.setText(text);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1000);
        if (c.composer.popup() != expected) {
            state.SkipWithError(("no popup for " + text).c_str());
            break;
        }
    }
    reportPercentiles(state, std::move(samples));
}

void BM_KeystrokeSlashCommand(benchmark::State& state) {
    Composer c;
    timeKeystrokes(state, c, {"/", "/r", "/re", "/rev", "/revi"}, InputComposer::Popup::slashCommands);
}
BENCHMARK(BM_KeystrokeSlashCommand)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_KeystrokeSkillMention(benchmark::State& state) {
    Composer c;
    timeKeystrokes(state, c, {"fix #", "fix #d", "fix #de", "fix #dep", "fix #depl"}, InputComposer::Popup::skills);
}
BENCHMARK(BM_KeystrokeSkillMention)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_KeystrokeAtMention(benchmark::State& state) {
    Composer c;
    timeKeystrokes(state, c, {"cat @f", "cat @fi", "cat @file", "cat @file9", "cat @file99"},
                   InputComposer::Popup::atMention);
}
BENCHMARK(BM_KeystrokeAtMention)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_KeystrokeCompletion(benchmark::State& state) {
    Composer c;
    c.composer.setText("ls fil");
    if (!c.composer.handleKey(InputComposer::Key::tab) || !c.composer.completionActive()) {
        state.SkipWithError("Tab did not open completion");
        return;
    }
    timeKeystrokes(state, c, {"ls file", "ls file9", "ls file99", "ls file999", "ls file99"},
                   InputComposer::Popup::completions);
}
BENCHMARK(BM_KeystrokeCompletion)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_PeerCompgenFiles(benchmark::State& state) {
    if (!bench::hasProgram("bash")) {
        state.SkipWithError("bash is not installed");
        return;
    }
    const auto environment = bench::currentEnvironment();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::BenchProcess process({"bash", "-c", "compgen -f file99"}, environment, fixture().folder);
        process.closeInput();
        std::string output;
        process.finish(&output);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1000);
        benchmark::DoNotOptimize(output);
    }
    reportPercentiles(state, std::move(samples));
}
BENCHMARK(BM_PeerCompgenFiles)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
