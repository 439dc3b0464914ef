// The review model's snapshot of a large repository (100,000 files, 50,000 commits, a few hundred
// changed, staged, deleted and untracked files, an upstream five commits behind): wall time from
// refresh() to the published snapshot, and the longest stretch the main thread spends in one go
// meanwhile, beside plain `git status` + `git diff HEAD` on the same repository.
//
// The repository is generated with git fast-import on first use and kept under /tmp, keyed by a
// version string, so reruns start at once. Change kRepositoryVersion when the generator changes.
#include "Git/GitReviewModel.h"
#include "Git/GitRunner.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

#include "BenchProcess.h"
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

void git(const std::filesystem::path& repo, std::vector<std::string> arguments, std::string* output = nullptr) {
    arguments.insert(arguments.begin(), {"git", "-C", repo.string()});
    if (bench::runProgram(arguments, bench::currentEnvironment(), output) != 0)
        throw std::runtime_error("git failed: " + arguments.at(3));
}

void appendData(std::string& stream, const std::string& data) {
    stream += "data " + std::to_string(data.size()) + "\n" + data + "\n";
}

std::string filePath(std::size_t index) {
    return "dir_" + std::to_string(index / 100) + "/sub_" + std::to_string(index / 10 % 10) + "/file_" +
           std::to_string(index) + ".txt";
}

std::string fileContent(std::size_t index, std::size_t version) {
    std::string content = "file " + std::to_string(index) + " version " + std::to_string(version) + "\n";
    for (int line = 1; line <= 12; ++line)
        content += "line " + std::to_string(line) + " of file " + std::to_string(index) + "\n";
    return content;
}

// The history: one commit with every file, then commits that each change one or two files.
void importHistory(const std::filesystem::path& repo) {
    bench::BenchProcess importer({"git", "-C", repo.string(), "fast-import", "--quiet"},
                                 bench::currentEnvironment());
    std::string stream;
    for (std::size_t commit = 1; commit <= kCommits; ++commit) {
        stream += "commit refs/heads/main\nmark :" + std::to_string(commit) + "\n";
        stream += "committer Bench <bench@example.invalid> " + std::to_string(1600000000 + commit * 60) + " +0000\n";
        appendData(stream, "Change number " + std::to_string(commit));
        if (commit == 1) {
            for (std::size_t file = 0; file < kFiles; ++file) {
                stream += "M 100644 inline " + filePath(file) + "\n";
                appendData(stream, fileContent(file, 0));
                if (stream.size() > (1u << 20)) {
                    importer.write(stream);
                    stream.clear();
                }
            }
        } else {
            stream += "from :" + std::to_string(commit - 1) + "\n";
            for (std::size_t k = 0; k < 1 + commit % 2; ++k) {
                const std::size_t file = (commit * 7919 + k * 104729) % kFiles;
                stream += "M 100644 inline " + filePath(file) + "\n";
                appendData(stream, fileContent(file, commit));
            }
        }
        if (stream.size() > (1u << 20)) {
            importer.write(stream);
            stream.clear();
        }
    }
    importer.write(stream);
    importer.closeInput();
    if (importer.finish() != 0)
        throw std::runtime_error("git fast-import failed");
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
    static const std::filesystem::path repo = [] {
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / (std::string("kelvra-review-bench-") + kRepositoryVersion);
        const auto repo = root / "repo";
        if (std::filesystem::exists(root / "ready"))
            return repo;
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(repo);
        git(repo, {"init", "--quiet", "--initial-branch=main"});
        importHistory(repo);
        git(repo, {"reset", "--quiet", "--hard", "main"});
        git(repo, {"remote", "add", "origin", "git@github.com:example/large-repo.git"});
        git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD~5"});
        git(repo, {"branch", "--quiet", "--set-upstream-to=origin/main", "main"});
        changeWorkingTree(repo);
        // Settle the index's file times once, as any earlier git command in a real checkout would.
        git(repo, {"update-index", "-q", "--refresh"});
        std::ofstream(root / "ready") << kRepositoryVersion << "\n";
        return repo;
    }();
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
