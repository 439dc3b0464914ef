// The MCP workspace sync as the application runs it: syncIfNeeded over fifty repositories on the
// main thread with two connectors connected, once with nothing to change (no file written) and
// once with every file to rewrite, beside jq reading and rewriting the same fifty files with one
// entry added. Each iteration is one whole pass; the time is wall-clock time.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "BenchProcess.h"
#include "MCP/MCPConnectionsModel.h"
#include "Security/FileSecretStore.h"

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

constexpr int kRepositories = 50;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "mcp_sync_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Fifty repositories whose .mcp.json holds a dozen servers of the user's, and a model with
// GitHub and Context7 (with its key) connected and synced into all of them. Lives as long as the
// program.
struct Workspace {
    bench::BenchTempDir data{"kelvra-mcp-data"};
    bench::BenchTempDir repositories{"kelvra-mcp-repos"};
    std::vector<std::string> roots;
    std::unique_ptr<MCPConnectionsModel> model;

    Workspace() {
        application();
        std::string users;
        for (int i = 0; i < 12; ++i)
            users += (i ? "," : "") + std::string("\n    \"tool") + std::to_string(i) +
                     R"(": {"command": "node", "args": ["./tools/server.js", "--port", ")" + std::to_string(4000 + i) +
                     R"("], "env": {"LOG_LEVEL": "info"}})";
        for (int i = 0; i < kRepositories; ++i) {
            const fs::path root = repositories.path() / ("repo" + std::to_string(i));
            fs::create_directories(root / ".git");
            std::ofstream(root / ".mcp.json") << "{\n  \"mcpServers\": {" << users << "\n  }\n}\n";
            roots.push_back(root.string());
        }
        model = QCoro::waitFor(MCPConnectionsModel::open(data.path() / "mcp_connections.json",
                                                         std::make_unique<FileSecretStore>(data.path() / "secrets.json")));
        model->setConnected("github", true, roots);
        model->setConnected("context7", true, roots);
        model->setAPIKey("context7", "ctx7sk-bench", roots);
    }

    std::vector<ino_t> inodes() const {
        std::vector<ino_t> result;
        for (const std::string& root : roots) {
            struct stat info {};
            ::lstat((fs::path(root) / ".mcp.json").c_str(), &info);
            result.push_back(info.st_ino);
        }
        return result;
    }
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

void BM_SyncIfNeededNothingToChange(benchmark::State& state) {
    Workspace& space = workspace();
    const auto before = space.inodes();
    for (auto _ : state)
        space.model->syncIfNeeded(space.roots);
    if (space.inodes() != before)
        state.SkipWithError("a pass with nothing to change wrote a file");
    state.counters["repositories"] = kRepositories;
}
BENCHMARK(BM_SyncIfNeededNothingToChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SyncIfNeededWritingEachFile(benchmark::State& state) {
    Workspace& space = workspace();
    bool convex = false;
    for (auto _ : state) {
        // Connected without roots: the next pass has one entry to add or remove in every file.
        state.PauseTiming();
        convex = !convex;
        space.model->setConnected("convex", convex, {});
        state.ResumeTiming();
        space.model->syncIfNeeded(space.roots);
    }
    if (space.model->lastSyncSummary() != "Synced 50 repos")
        state.SkipWithError("the pass did not sync every repository");
}
BENCHMARK(BM_SyncIfNeededWritingEachFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: jq reads each file, adds one entry and prints it pretty with sorted keys; the output
// replaces the file through a temporary one, as the sync does.
void BM_JqRewritingEachFile(benchmark::State& state) {
    if (!bench::hasProgram("jq")) {
        state.SkipWithError("jq is not installed");
        return;
    }
    Workspace& space = workspace();
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        for (const std::string& root : space.roots) {
            const fs::path file = fs::path(root) / ".mcp.json";
            std::string output;
            if (bench::runProgram({"jq", "-S", "--indent", "2",
                                   R"(.mcpServers.peer = {"type": "http", "url": "https://example.invalid/mcp"})",
                                   file.string()},
                                  environment, &output) != 0) {
                state.SkipWithError("jq failed");
                return;
            }
            const fs::path temporary = fs::path(root) / ".mcp.json.peer";
            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << output;
            fs::rename(temporary, file);
        }
    }
}
BENCHMARK(BM_JqRewritingEachFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
