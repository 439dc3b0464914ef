// The review model's snapshot of a large repository (100,000 files, 50,000 commits, a few hundred
// changed, staged, deleted and untracked files, an upstream five commits behind): wall time from
// refresh() to the published snapshot, and the longest stretch the main thread spends in one go
// meanwhile, beside plain `git status` + `git diff HEAD` on the same repository.
//
// The repository is generated on first use and kept under /tmp (LargeGitRepository), so reruns
// start at once. Change kRepositoryVersion when the generator changes.
#include "Git/GitReviewModel.h"
#include "Git/GitRunner.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "BenchProcess.h"
#include "LargeGitRepository.h"
#include "MainThreadSlices.h"

namespace {

using namespace kelvra;
using Clock = std::chrono::steady_clock;

constexpr const char* kRepositoryVersion = "v1";
constexpr std::size_t kFiles = 100000;
constexpr std::size_t kCommits = 50000;

using kelvra::bench::SliceTimingApplication;

SliceTimingApplication& application() { return SliceTimingApplication::instance("review_snapshot_bench"); }

std::vector<std::string> gitEnvironment() {
    auto environment = bench::currentEnvironment();
    environment.push_back("GIT_OPTIONAL_LOCKS=0");
    return environment;
}

using bench::LargeGitRepository;

void git(const std::filesystem::path& repo, std::vector<std::string> arguments) {
    LargeGitRepository::git(repo, std::move(arguments));
}

std::string filePath(std::size_t index) { return LargeGitRepository::filePath(index); }

std::string fileContent(std::size_t index, std::size_t version) {
    return LargeGitRepository::fileContent(index, version);
}

// The working state a reviewer would have: edited, staged, deleted and new files.
void changeWorkingTree(const std::filesystem::path& repo) {
    for (std::size_t i = 0; i < 300; ++i) {
        const std::size_t file = (i * 331 + 17) % kFiles;
        std::ofstream(repo / filePath(file), std::ios::binary | std::ios::trunc)
            << "edited header of " << file << "\n"
            << fileContent(file, 999999) << "an appended line\nand another\n";
        if (i % 3 == 0)
            git(repo, {"add", "--", filePath(file)});
    }
    for (std::size_t i = 0; i < 20; ++i)
        std::filesystem::remove(repo / filePath((i * 4999 + 3) % kFiles));
    std::filesystem::create_directories(repo / "notes");
    for (std::size_t i = 0; i < 30; ++i) {
        std::ofstream out(repo / "notes" / ("draft_" + std::to_string(i) + ".md"), std::ios::binary);
        for (int line = 0; line < 40; ++line)
            out << "draft " << i << " line " << line << "\n";
    }
}

// The generated repository, made on first use.
const std::filesystem::path& repository() {
    static const std::filesystem::path repo =
        LargeGitRepository::make("review-bench", kRepositoryVersion, kFiles, kCommits, [](const auto& fresh) {
            git(fresh, {"remote", "add", "origin", "git@github.com:example/large-repo.git"});
            git(fresh, {"update-ref", "refs/remotes/origin/main", "HEAD~5"});
            git(fresh, {"branch", "--quiet", "--set-upstream-to=origin/main", "main"});
            changeWorkingTree(fresh);
            // Settle the index's file times once, as any earlier git command in a real checkout would.
            git(fresh, {"update-index", "-q", "--refresh"});
        });
    return repo;
}

void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void BM_ReviewSnapshot(benchmark::State& state) {
    auto& app = application();
    const auto& repo = repository();
    const bool ghPresent = GitRunner::ghExecutable().has_value();

    bool snapshotApplied = false, historyApplied = false;
    GitReviewModel model(repo.string());
    QObject::connect(&model, &GitReviewModel::snapshotApplied, [&] { snapshotApplied = true; });
    QObject::connect(&model, &GitReviewModel::historyApplied, [&] { historyApplied = true; });
    // The first load warms the file system caches and fills the model, so that every measured
    // refresh also replaces a published snapshot, as in use.
    spinUntil([&] { return snapshotApplied && historyApplied; });

    Clock::duration longestSlice = Clock::duration::zero();
    std::size_t files = 0;
    for (auto _ : state) {
        snapshotApplied = historyApplied = false;
        app.takeLongest();
        Clock::time_point applied;
        const auto connection = QObject::connect(&model, &GitReviewModel::snapshotApplied,
                                                 [&] { applied = Clock::now(); });
        const auto start = Clock::now();
        model.refresh();
        app.record(Clock::now() - start);
        spinUntil([&] { return snapshotApplied && historyApplied; });
        QObject::disconnect(connection);
        state.SetIterationTime(std::chrono::duration<double>(applied - start).count());
        longestSlice = std::max(longestSlice, app.takeLongest());
        files = model.files().size();
    }
    state.counters["longest_main_thread_slice_ms"] =
        std::chrono::duration<double, std::milli>(longestSlice).count();
    state.counters["files"] = static_cast<double>(files);
    state.counters["working_entries"] = static_cast<double>(model.workingEntries().size());
    state.SetLabel(ghPresent ? "gh present" : "gh absent");
}
BENCHMARK(BM_ReviewSnapshot)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// What the snapshot cannot do without: the status and the diff against HEAD, straight from git.
void BM_Peer_GitStatusAndDiffHead(benchmark::State& state) {
    const auto& repo = repository();
    const auto environment = gitEnvironment();
    for (auto _ : state) {
        std::string status, diff;
        bench::runProgram({"git", "-C", repo.string(), "status", "--porcelain", "-z"}, environment, &status);
        bench::runProgram({"git", "-C", repo.string(), "diff", "--no-color", "HEAD"}, environment, &diff);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(diff);
    }
}
BENCHMARK(BM_Peer_GitStatusAndDiffHead)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
