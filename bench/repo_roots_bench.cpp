// Which repositories the open panes use: workspaceRepoRoots() over 240 terminal panes whose
// folders lie up to 10 levels deep in 20 git repositories (target below 3 ms warm), beside the
// peer `git rev-parse --show-toplevel` run for the same 240 folders. Then one debounced MCP sync
// burst as it fires on the main thread over those 20 repositories (target below 20 ms), once with
// the files already right and once with every .mcp.json to write.
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "MCP/MCPWorkspaceSync.h"
#include "Security/FileSecretStore.h"
#include "Settings/SettingsStore.h"

#include "../tests/support/ManualScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr int kRepositories = 20;
constexpr int kFoldersPerRepository = 12;
constexpr int kMaxDepth = 10;
constexpr int kPanesPerWorkspace = 30;

struct Scene {
    bench::BenchTempDir repositories{"kelvra-roots-repos"};
    std::vector<std::string> roots;
    std::vector<std::string> folders;
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    std::unique_ptr<AppModel> model;

    Scene() {
        bench::useScratchHome("repo-roots");
        for (int r = 0; r < kRepositories; ++r) {
            const fs::path root = repositories.path() / ("repo" + std::to_string(r));
            fs::create_directories(root);
            if (bench::runProgram({"git", "init", "-q", root.string()}, bench::currentEnvironment()) != 0)
                throw std::runtime_error("git init failed");
            roots.push_back(root.string());
            // Folder f of a repository is f % 10 + 1 levels deep.
            for (int f = 0; f < kFoldersPerRepository; ++f) {
                fs::path folder = root;
                for (int level = 0; level <= f % kMaxDepth; ++level)
                    folder /= "d" + std::to_string(f) + "-" + std::to_string(level);
                fs::create_directories(folder);
                folders.push_back(folder.string());
            }
        }
        std::sort(roots.begin(), roots.end());
        model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
        std::vector<PaneLeaf> leaves;
        for (const std::string& folder : folders) {
            const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
            model->terminalSessions().insert(
                leaf.id, std::make_unique<TerminalSession>(leaf.id, folder, TerminalEnginePreference::automatic, false,
                                                           std::nullopt));
            leaves.push_back(leaf);
            if (leaves.size() == kPanesPerWorkspace) {
                PaneBranch row{Uuid::random(), SplitAxis::horizontal, {}};
                for (const PaneLeaf& each : leaves)
                    row.children.push_back({1.0, PaneNode(each)});
                WorkspaceTab::Fields fields;
                fields.id = Uuid::random();
                fields.paneTabs = {{Uuid::random(), std::nullopt, PaneNode(std::move(row)), leaves.front().id,
                                    std::nullopt}};
                model->addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));
                leaves.clear();
            }
        }
        const fs::path data = DataPaths::configDirectory();
        auto connections = QCoro::waitFor(MCPConnectionsModel::open(
            data / "mcp_connections.json", std::make_unique<FileSecretStore>(data / "bench-secrets.json")));
        connections->setConnected("github", true, {});
        connections->setConnected("playwright", true, {});
        model->setMCPConnections(std::move(connections));
        if (model->workspaceRepoRoots() != roots)
            throw std::runtime_error("the scene's roots are not the repositories");
    }

    // One burst as the debounce runs it: the request, then its firing 1 s later.
    void syncBurst() {
        model->syncMCPConnectionsSoon();
        scheduler->advance(AppModel::repositoryRefreshDebounce);
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_WorkspaceRepoRoots(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.model->workspaceRepoRoots());
    state.counters["candidates"] = double(s.folders.size());
}
BENCHMARK(BM_WorkspaceRepoRoots)->Unit(benchmark::kMillisecond);

// The walk alone over the same folders, to tell it from the collection of the candidates.
void BM_RootsWalkOnly(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(MCPWorkspaceSync::workspaceRoots(s.folders));
}
BENCHMARK(BM_RootsWalkOnly)->Unit(benchmark::kMillisecond);

// The peer: git's own answer for the same folders, one process per folder.
void BM_GitRevParseShowToplevel(benchmark::State& state) {
    Scene& s = scene();
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        for (const std::string& folder : s.folders) {
            std::string output;
            bench::runProgram({"git", "-C", folder, "rev-parse", "--show-toplevel"}, environment, &output);
            benchmark::DoNotOptimize(output);
        }
    }
    state.counters["candidates"] = double(s.folders.size());
}
BENCHMARK(BM_GitRevParseShowToplevel)->Unit(benchmark::kMillisecond)->Iterations(5);

// Nothing to change: each .mcp.json already holds the connected servers.
void BM_MCPSyncBurstUnchanged(benchmark::State& state) {
    Scene& s = scene();
    s.syncBurst();
    for (auto _ : state)
        s.syncBurst();
    state.counters["repositories"] = double(s.roots.size());
}
BENCHMARK(BM_MCPSyncBurstUnchanged)->Unit(benchmark::kMillisecond);

// Every repository's .mcp.json written anew.
void BM_MCPSyncBurstWritingEveryFile(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& root : s.roots)
            fs::remove(fs::path(root) / ".mcp.json");
        state.ResumeTiming();
        s.syncBurst();
    }
    state.counters["repositories"] = double(s.roots.size());
}
BENCHMARK(BM_MCPSyncBurstWritingEveryFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
