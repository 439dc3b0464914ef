// The application model's share of a terminal flood: 20 native panes whose agents print without a
// pause, their output parsed by the sessions and handed to the model's hooks. Figures:
//   - BM_HookPerChunk: the model's work for one output chunk on the main thread (the output hook
//     alone); target below 2 us.
//   - BM_SessionsWithHooks / BM_SessionsWithoutHooks: the same chunks through the same 20
//     sessions, registered with the model and bare; the peer measured in the same run.
//   - BM_WorkItemsPerPanePerSecond: delayed work the model schedules per pane per second of
//     flood (quiet checks, coalesced state raises), on a simulated clock; target at most 2.
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "Settings/SettingsStore.h"
#include "support/ManualScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>

namespace {

using namespace kelvra;
using namespace std::chrono_literals;

constexpr int kPanes = 20;

// One chunk of an agent's streaming answer: short styled runs and line ends, 1 KiB.
std::string agentChunk() {
    std::string chunk;
    while (chunk.size() < 1024)
        chunk += "\x1b[38;5;245m\xe2\x94\x82\x1b[0m Reading src/parser.c and updating the tests \x1b[1mnow\x1b[0m\r\n";
    return chunk;
}

// Counts what the model hands to its scheduler, which runs on the manual clock.
class CountingScheduler final : public Scheduler {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> action) override {
        ++scheduled;
        return clock.schedule(delay, std::move(action));
    }
    void cancel(Handle handle) override { clock.cancel(handle); }

    test::ManualScheduler clock;
    std::int64_t scheduled = 0;
};

// 20 native panes in one workspace, each running Claude Code as far as its tracker knows.
struct Flood {
    explicit Flood(std::shared_ptr<Scheduler> scheduler) {
        bench::useScratchHome("pane-hooks");
        model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), std::move(scheduler));
        model->setApplicationActiveProvider([] { return true; });
    }
    void registerPanes() {
        for (int index = 0; index < kPanes; ++index) {
            const Uuid pane = Uuid::random();
            model->registerTerminal(pane, std::filesystem::temp_directory_path().string(), std::nullopt, true,
                                    std::nullopt, {});
            model->agentTrackers().find(pane)->commandSubmitted("claude");
            panes.push_back(pane);
        }
    }
    std::unique_ptr<AppModel> model;
    std::vector<Uuid> panes;
};

void BM_HookPerChunk(benchmark::State& state) {
    Flood flood(Scheduler::eventLoop());
    flood.registerPanes();
    const std::string chunk = agentChunk();
    std::size_t next = 0;
    for (auto _ : state) {
        TerminalSession* session = flood.model->terminalSessions().find(flood.panes[next]);
        session->onRawOutput(chunk);
        next = (next + 1) % flood.panes.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookPerChunk)->Unit(benchmark::kMicrosecond);

void floodSessions(benchmark::State& state, const std::vector<TerminalSession*>& sessions) {
    const std::string chunk = agentChunk();
    std::size_t next = 0;
    for (auto _ : state) {
        sessions[next]->consume(chunk);
        next = (next + 1) % sessions.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations() * chunk.size()));
}

void BM_SessionsWithHooks(benchmark::State& state) {
    Flood flood(Scheduler::eventLoop());
    flood.registerPanes();
    std::vector<TerminalSession*> sessions;
    for (const Uuid& pane : flood.panes)
        sessions.push_back(flood.model->terminalSessions().find(pane));
    floodSessions(state, sessions);
}
BENCHMARK(BM_SessionsWithHooks)->Unit(benchmark::kMicrosecond);

void BM_SessionsWithoutHooks(benchmark::State& state) {
    std::vector<std::unique_ptr<TerminalSession>> owned;
    std::vector<TerminalSession*> sessions;
    for (int index = 0; index < kPanes; ++index) {
        owned.push_back(std::make_unique<TerminalSession>(Uuid::random(), std::filesystem::temp_directory_path().string(),
                                                          TerminalEnginePreference::automatic, true, std::nullopt));
        sessions.push_back(owned.back().get());
    }
    floodSessions(state, sessions);
}
BENCHMARK(BM_SessionsWithoutHooks)->Unit(benchmark::kMicrosecond);

// Ten simulated seconds in which every pane prints a chunk every 10 ms.
void BM_WorkItemsPerPanePerSecond(benchmark::State& state) {
    constexpr auto kFlood = 10s;
    constexpr auto kStep = 10ms;
    const std::string chunk = agentChunk();
    double perPanePerSecond = 0;
    for (auto _ : state) {
        auto scheduler = std::make_shared<CountingScheduler>();
        Flood flood(scheduler);
        const Date start = std::chrono::system_clock::now();
        flood.model->setClock([scheduler, start] { return start + scheduler->clock.now(); });
        flood.registerPanes();
        scheduler->scheduled = 0;
        for (auto elapsed = 0ms; elapsed < kFlood; elapsed += kStep) {
            for (const Uuid& pane : flood.panes)
                flood.model->terminalSessions().find(pane)->consume(chunk);
            scheduler->clock.advance(kStep);
        }
        perPanePerSecond = double(scheduler->scheduled) / kPanes / std::chrono::duration<double>(kFlood).count();
    }
    state.counters["work_items_per_pane_per_s"] = perPanePerSecond;
}
BENCHMARK(BM_WorkItemsPerPanePerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
