// Merging the shared keys of a generated 20 MB ~/.claude.json into an account's .claude.json,
// beside jq doing the same two-key merge (plus the onboarding flag) on the same files. The user's
// file is mostly project history, as it grows in real use; the account file is a fresh login's.
#include "AgentAccounts/AgentAccountProvisioner.h"
#include "BenchProcess.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

constexpr const char* kAccountState = R"({"userID": "b1c2", "numStartups": 1, "firstStartTime": "2025-03-01T09:30:00Z"})";

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// About 20 MB: a few MCP servers and a theme among thousands of projects with their histories.
std::string generatedUserState() {
    nlohmann::json projects = nlohmann::json::object();
    for (int project = 0; project < 7300; ++project) {
        nlohmann::json history = nlohmann::json::array();
        for (int entry = 0; entry < 24; ++entry)
            history.push_back({{"display", "fix the failing test in module " + std::to_string(entry) +
                                                " and explain what went wrong with the cache"},
                               {"pastedContents", nlohmann::json::object()}});
        projects["/home/dev/src/project-" + std::to_string(project)] = {
            {"allowedTools", nlohmann::json::array()}, {"history", history}, {"lastCost", 0.4213},
            {"hasTrustDialogAccepted", true}};
    }
    nlohmann::json servers = nlohmann::json::object();
    for (int server = 0; server < 6; ++server)
        servers["server-" + std::to_string(server)] = {{"command", "/usr/local/bin/mcp-" + std::to_string(server)},
                                                       {"args", {"--stdio"}}};
    return nlohmann::json{{"numStartups", 812}, {"theme", "dark"}, {"mcpServers", servers}, {"projects", projects}}
        .dump();
}

struct Fixture {
    Fixture() : dir("account-merge-bench") {
        writeFile(home() / ".claude.json", generatedUserState());
        fs::create_directories(account.directory);
    }
    fs::path home() const { return dir.path() / "home"; }
    fs::path accountFile() const { return fs::path(account.directory) / ".claude.json"; }

    bench::BenchTempDir dir;
    AgentAccount account{Uuid::random(), AgentAccountKind::claude, "Work",
                         (dir.path() / "agent-accounts" / "claude" / "work").string(), {}};
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_AccountMerge(benchmark::State& state) {
    Fixture& f = fixture();
    const AgentAccountProvisioner provisioner(f.home(), f.dir.path() / "agent-accounts");
    state.counters["user_file_MB"] = double(fs::file_size(f.home() / ".claude.json")) / 1e6;
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(f.accountFile(), kAccountState);
        fs::remove(fs::path(f.account.directory) / ".kelvra-account.json");
        state.ResumeTiming();
        if (provisioner.mergeSharedState(f.account) != AgentAccountProvisioner::Outcome::merged)
            state.SkipWithError("the merge wrote nothing");
    }
}
BENCHMARK(BM_AccountMerge)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerJqMerge(benchmark::State& state) {
    if (!bench::hasProgram("jq")) {
        state.SkipWithError("jq is not installed");
        return;
    }
    Fixture& f = fixture();
    writeFile(f.accountFile(), kAccountState);
    // jq prints the merged object; reading it back is its share of writing the file.
    const std::vector<std::string> command{
        "jq", "-s", ".[1] + {mcpServers: .[0].mcpServers, theme: .[0].theme, hasCompletedOnboarding: true}",
        (f.home() / ".claude.json").string(), f.accountFile().string()};
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        std::string merged;
        if (bench::runProgram(command, environment, &merged) != 0)
            state.SkipWithError("jq failed");
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_PeerJqMerge)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
