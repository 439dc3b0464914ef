// A refresh of the accounts model over 8 accounts whose agent takes 0.3 s to answer its status
// command, beside the same 8 probes run one after another and a single probe, all in this run.
// Targets: the refresh's wall time under 1.5 times one probe, and no main-thread slice over 16 ms.
#include "AgentAccounts/AgentAccountsModel.h"
#include "BenchProcess.h"
#include "MainThreadSlices.h"
#include "Process/ToolSearchPath.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>

#include <fstream>

namespace {

using namespace kelvra;
namespace fs = std::filesystem;
using bench::SliceTimingApplication;
using Clock = SliceTimingApplication::Clock;

constexpr int kAccounts = 8;

SliceTimingApplication& application() { return SliceTimingApplication::instance("account_refresh_bench"); }

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A fake claude that answers its status command after 0.3 s, found only in the bench's folder.
struct Fixture {
    Fixture() : dir("account-refresh-bench") {
        application();
        fs::create_directories(dir.path() / "bin");
        fs::create_directories(dir.path() / "home");
        const auto script = dir.path() / "bin" / "claude";
        std::ofstream(script) << "#!/bin/sh\nsleep 0.3\necho '{\"loggedIn\": true, \"email\": \"a@b.c\"}'\n";
        fs::permissions(script, fs::perms::owner_all);
        model = std::make_unique<AgentAccountsModel>(AgentAccountStore(dir.path() / "agent_accounts.json"),
                                                     dir.path() / "agent-accounts", dir.path() / "home", prober());
        for (int i = 0; i < kAccounts; ++i)
            accounts.push_back(model->addAccount(AgentAccountKind::claude, "Account " + std::to_string(i)));
        // The login shell's environment is captured once per process: not part of a refresh after that.
        QCoro::waitFor(model->refresh());
    }

    AgentAccountProber prober() const {
        const auto live = AgentAccountProber::live();
        auto locate = [folder = dir.path() / "bin"](std::string_view name) -> std::optional<std::string> {
            const auto candidate = (folder / std::string(name)).string();
            return ToolSearchPath::isExecutableFile(candidate) ? std::optional(candidate) : std::nullopt;
        };
        return AgentAccountProber(live.run(), std::move(locate), live.baseEnvironment());
    }

    bench::BenchTempDir dir;
    std::unique_ptr<AgentAccountsModel> model;
    std::vector<AgentAccount> accounts;
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

Clock::duration oneProbe(const AgentAccountProber& prober, const AgentAccount& account) {
    const auto start = Clock::now();
    const auto status = QCoro::waitFor(prober.status(account));
    if (status.signIn != AgentAccountStatus::SignIn::signedIn)
        throw std::runtime_error("the fake agent did not answer");
    return Clock::now() - start;
}

void BM_AccountRefresh(benchmark::State& state) {
    auto& f = fixture();
    auto& app = application();
    const auto probe = oneProbe(f.prober(), f.accounts.front());
    Clock::duration longestSlice = Clock::duration::zero();
    Clock::duration longestCpuSlice = Clock::duration::zero();
    Clock::duration longestRefresh = Clock::duration::zero();
    for (auto _ : state) {
        app.takeLongest();
        app.takeLongestCpu();
        const auto start = Clock::now();
        auto refresh = f.model->refresh();
        app.record(Clock::now() - start);
        QCoro::waitFor(std::move(refresh));
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        longestRefresh = std::max(longestRefresh, elapsed);
        longestSlice = std::max(longestSlice, app.takeLongest());
        longestCpuSlice = std::max(longestCpuSlice, app.takeLongestCpu());
    }
    if (f.model->statuses().size() != std::size_t(kAccounts))
        state.SkipWithError("not every account was probed");
    state.counters["one_probe_ms"] = milliseconds(probe);
    state.counters["slowest_refresh_x_one_probe"] = double(longestRefresh.count()) / double(probe.count());
    state.counters["longest_main_thread_slice_ms"] = milliseconds(longestSlice);
    state.counters["longest_main_thread_cpu_slice_ms"] = milliseconds(longestCpuSlice);
}
BENCHMARK(BM_AccountRefresh)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The peer: the same probes, one after another.
void BM_Peer_ProbesOneAfterAnother(benchmark::State& state) {
    auto& f = fixture();
    const auto prober = f.prober();
    for (auto _ : state) {
        Clock::duration total = Clock::duration::zero();
        for (const auto& account : f.accounts)
            total += oneProbe(prober, account);
        state.SetIterationTime(std::chrono::duration<double>(total).count());
    }
}
BENCHMARK(BM_Peer_ProbesOneAfterAnother)->UseManualTime()->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
