// Checkpoint snapshots and restores on a large repository (100,000 files; 100 files changed and
// 10 untracked in the work tree): a snapshot that records (`created`) and one that finds the
// tree unchanged, beside `git stash create` on the same repository in the same run; then a
// restore that rewrites 1,000 files; and the recording and the stash paired, for the ratio.
// Targets: `created` median at most 1.5 times the stash's and under the prompt barrier's 2 s; the
// restore under 1 s. The machine's own ceilings for the restore are replacing the same files the
// way git's checkout does (unlink, then create: on a file system that discards freed blocks at
// once, that alone can take milliseconds per file) and rewriting them in place, as the restore
// does for the files it can.
//
// The repository comes from LargeGitRepository (the review benchmark's generator, with a short
// history) and is kept under /tmp between runs.
#include "Checkpoints/CheckpointGit.h"
#include "Git/GitRunner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "BenchProcess.h"
#include "LargeGitRepository.h"

namespace {

using namespace kelvra;
using bench::LargeGitRepository;
using Clock = std::chrono::steady_clock;

constexpr const char* kRepositoryVersion = "v1";
constexpr std::size_t kFiles = 100000;
constexpr std::size_t kCommits = 20;
constexpr std::size_t kChangedFiles = 100;
constexpr std::size_t kUntrackedFiles = 10;
constexpr std::size_t kRestoredFiles = 1000;
constexpr const char* kBenchKey = "bench-000000000000";

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "checkpoint_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

const std::filesystem::path& repository() {
    static const std::filesystem::path repo = LargeGitRepository::make(
        "checkpoint-bench", kRepositoryVersion, kFiles, kCommits, [](const auto& fresh) {
            for (std::size_t i = 0; i < kChangedFiles; ++i) {
                const std::size_t file = (i * 977 + 13) % kFiles;
                writeFile(fresh / LargeGitRepository::filePath(file),
                          LargeGitRepository::fileContent(file, 777777) + "an edit\n");
            }
            for (std::size_t i = 0; i < kUntrackedFiles; ++i)
                writeFile(fresh / "scratch" / ("note_" + std::to_string(i) + ".md"),
                          "draft " + std::to_string(i) + "\n");
            LargeGitRepository::git(fresh, {"update-index", "-q", "--refresh"});
        });
    return repo;
}

std::int64_t nextSeq() {
    static std::int64_t seq =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() *
        1000;
    return seq++;
}

CheckpointGit::SnapshotOutcome snapshot(std::optional<CheckpointGit::Previous> previous) {
    return QCoro::waitFor(CheckpointGit::snapshot(repository().string(), kBenchKey, nextSeq(),
                                                  CheckpointTrigger::afterTurn, std::move(previous)));
}

CheckpointGit::Created created() {
    const auto outcome = snapshot(std::nullopt);
    if (const auto* made = std::get_if<CheckpointGit::Created>(&outcome))
        return *made;
    throw std::runtime_error("snapshot failed: " + std::get<CheckpointGit::Failed>(outcome).standardError);
}

// The benchmark's refs go again, so the repository does not grow a ref per run.
void dropBenchRefs() {
    std::string refs;
    LargeGitRepository::git(
        repository(), {"for-each-ref", "--format=delete %(refname)", CheckpointGit::refPrefix(kBenchKey)},
        &refs);
    bench::BenchProcess updater({"git", "-C", repository().string(), "update-ref", "--stdin"},
                                bench::currentEnvironment());
    updater.write(refs);
    updater.closeInput();
    updater.finish();
}

// Each run is one timed operation, repeated; medians and means reported.
template <int repetitions> void oneShotRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

// The files a restore rewrites, with their committed contents.
std::vector<std::pair<std::filesystem::path, std::string>> restoredFiles(const std::filesystem::path& repo) {
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (std::size_t i = 0; i < kRestoredFiles; ++i) {
        const auto file = repo / LargeGitRepository::filePath((i * 61 + 5) % kFiles);
        std::ifstream in(file, std::ios::binary);
        files.emplace_back(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return files;
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_SnapshotCreated(benchmark::State& state) {
    application();
    repository(); // generated before the first measurement
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto made = created();
        state.SetIterationTime(seconds(Clock::now() - start));
        benchmark::DoNotOptimize(made);
    }
    dropBenchRefs();
}
BENCHMARK(BM_SnapshotCreated)->Apply(oneShotRuns<9>);

void BM_SnapshotUnchanged(benchmark::State& state) {
    application();
    const auto first = created();
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto outcome = snapshot(CheckpointGit::Previous{first.sha, first.treeSha});
        state.SetIterationTime(seconds(Clock::now() - start));
        if (!std::holds_alternative<CheckpointGit::Unchanged>(outcome))
            state.SkipWithError("the tree changed");
    }
    dropBenchRefs();
}
BENCHMARK(BM_SnapshotUnchanged)->Apply(oneShotRuns<9>);

// The peer: git's own snapshot of the work tree as a commit, also without touching HEAD.
void BM_Peer_GitStashCreate(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string commit;
        LargeGitRepository::git(repository(), {"stash", "create"}, &commit);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}
BENCHMARK(BM_Peer_GitStashCreate)->Apply(oneShotRuns<9>);

// The two side by side: each repetition times a stash and a recording back to back, so both see
// the same machine load; the median of their ratio is the figure the target speaks of.
void BM_SnapshotCreatedOverStash(benchmark::State& state) {
    application();
    for (auto _ : state) {
        auto start = Clock::now();
        std::string commit;
        LargeGitRepository::git(repository(), {"stash", "create"}, &commit);
        const double stash = seconds(Clock::now() - start);
        start = Clock::now();
        const auto made = created();
        const double snapshot = seconds(Clock::now() - start);
        state.SetIterationTime(snapshot);
        state.counters["stash_ms"] = stash * 1000;
        state.counters["ratio"] = snapshot / stash;
        benchmark::DoNotOptimize(made);
    }
    dropBenchRefs();
}
BENCHMARK(BM_SnapshotCreatedOverStash)->Apply(oneShotRuns<15>);

// Restores that rewrite 1,000 files, back and forth between two checkpoints; the work tree ends
// as it began.
void BM_RestoreThousandFiles(benchmark::State& state) {
    application();
    const auto& repo = repository();
    const auto before = created();
    const auto originals = restoredFiles(repo);
    for (const auto& [file, content] : originals)
        writeFile(file, content + "restored away\n");
    const auto after = created();
    bool atBefore = false;
    for (auto _ : state) {
        const auto& target = atBefore ? after : before;
        const auto& safety = atBefore ? before : after;
        const auto start = Clock::now();
        const auto error = QCoro::waitFor(CheckpointGit::restoreFiles(repo.string(), target.sha, safety.sha));
        state.SetIterationTime(seconds(Clock::now() - start));
        if (error)
            state.SkipWithError(error->c_str());
        atBefore = !atBefore;
    }
    for (const auto& [file, content] : originals)
        writeFile(file, content);
    LargeGitRepository::git(repo, {"update-index", "-q", "--refresh"});
    dropBenchRefs();
}
BENCHMARK(BM_RestoreThousandFiles)->Apply(oneShotRuns<9>);

// The same 1,000 files written back and forth, nothing else: replaced by unlink and create as
// checkout-index does, or rewritten in place as the restore does where it can.
template <bool inPlace> void ceilingWrites(benchmark::State& state) {
    const auto& repo = repository();
    const auto files = restoredFiles(repo);
    bool changed = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& [file, content] : files) {
            if (!inPlace)
                std::filesystem::remove(file);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << content << (changed ? "" : "restored away\n");
        }
        state.SetIterationTime(seconds(Clock::now() - start));
        changed = !changed;
    }
    for (const auto& [file, content] : files)
        writeFile(file, content);
    LargeGitRepository::git(repo, {"update-index", "-q", "--refresh"});
}

void BM_Ceiling_ReplaceThousandFiles(benchmark::State& state) { ceilingWrites<false>(state); }
BENCHMARK(BM_Ceiling_ReplaceThousandFiles)->Apply(oneShotRuns<9>);

void BM_Ceiling_RewriteThousandFilesInPlace(benchmark::State& state) { ceilingWrites<true>(state); }
BENCHMARK(BM_Ceiling_RewriteThousandFilesInPlace)->Apply(oneShotRuns<9>);

} // namespace
