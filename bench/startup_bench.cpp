// Launching the application model: the whole start-up over a data directory of typical files and
// over one whose stores are at their size limits (targets below 300 ms and 1.5 s), and the restore
// of a layout of 50 workspaces of 8 terminal panes without starting their shells (below 150 ms).
// Each is measured beside its peer in the same run: reading and decoding the same files alone.
#include "AppLock/AppLockStore.h"
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "Completion/CommandHistory.h"
#include "Input/PaneCommandLog.h"
#include "Settings/SettingsStore.h"
#include "core/StoreFile.h"
#include "core/StoreJson.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kelvra;

// Delayed work never runs: each model is measured and dropped before any of it would be due.
class IdleScheduler final : public Scheduler {
public:
    Handle schedule(std::chrono::milliseconds, std::function<void()>) override { return ++m_last; }
    void cancel(Handle) override {}

private:
    Handle m_last = 0;
};

struct DataSet {
    const char* profile;
    int historyEntries;      // 5000 is the history's cap
    int commandLogEntries;   // 20000 is the command log's cap
    int workspaces;
    int panesPerWorkspace;   // in two columns
};

// A user of a few weeks; and every store as full as it may get (the layout near its 1 MiB limit).
constexpr DataSet kTypical{"bench-typical", 400, 3000, 6, 4};
constexpr DataSet kMaximum{"bench-maximum", 4800, 19500, 50, 48};
// The restore: 50 workspaces of 8 panes.
constexpr DataSet kRestore{"bench-restore", 0, 0, 50, 8};

const Date kStart{std::chrono::seconds(1767225600)};

std::filesystem::path dataDirectoryOf(const DataSet& set) {
    ::setenv("KELVRA_DATA_PROFILE", set.profile, 1);
    return DataPaths::configDirectory();
}

Json leafOf(int workspace, int pane) {
    return {{"leaf",
             {{"_0",
               {{"id", Uuid::random().toString()},
                {"kind", "terminal"},
                {"customTitle", pane == 0 ? Json("Server") : Json(nullptr)},
                {"workingDirectory", "/srv/project-" + std::to_string(workspace) + "/src"}}}}}};
}

Json layoutOf(const DataSet& set) {
    Json tabs = Json::array();
    for (int w = 0; w < set.workspaces; ++w) {
        Json columns = Json::array();
        for (int c = 0; c < 2; ++c) {
            Json children = Json::array();
            for (int p = 0; p < set.panesPerWorkspace / 2; ++p)
                children.push_back({{"flex", 1.0}, {"node", leafOf(w, c * set.panesPerWorkspace / 2 + p)}});
            columns.push_back({{"flex", 1.0}, {"node", {{"branch", {{"axis", "vertical"}, {"children", children}}}}}});
        }
        tabs.push_back({{"customTitle", "Workspace " + std::to_string(w)},
                        {"originDirectory", "/srv/project-" + std::to_string(w)},
                        {"colorIndex", w % 7},
                        {"paneTabs", Json::array({{{"root", {{"branch", {{"axis", "horizontal"}, {"children", columns}}}}}}})}});
    }
    return {{"version", 1}, {"activeTabIndex", 0}, {"tabs", tabs}};
}

// Writes the data directory of the set once: settings, a password on the app lock, the command
// history, the pane command log and the layout.
void prepare(const DataSet& set) {
    const auto folder = dataDirectoryOf(set);
    if (std::filesystem::exists(folder / "session_layout.json"))
        return;
    DataPaths::writeAtomically(R"({"restoreSessionOnLaunch": true, "themeName": "Tokyo Night"})", folder / "settings.json");
    (void)AppLockStore(AppLockStore::defaultFile(), 1000).setPassword("bench password");

    std::vector<CommandHistory::Entry> history;
    for (int i = 0; i < set.historyEntries; ++i)
        history.push_back({Uuid::random(), "git commit -m 'change number " + std::to_string(i) + " of the bench history'",
                           "/srv/project-" + std::to_string(i % 50), kStart + std::chrono::seconds(i), 1 + i % 9});
    DataPaths::writeAtomically(CommandHistory::encode(history), folder / "history.json");

    std::vector<PaneCommandLog::Entry> log;
    const Uuid pane = Uuid::random();
    for (int i = 0; i < set.commandLogEntries; ++i) {
        PaneCommandLog::Entry entry;
        entry.id = Uuid::random();
        entry.paneID = pane;
        entry.kind = i % 3 == 0 ? PaneCommandLog::Kind::prompt : PaneCommandLog::Kind::command;
        entry.command = "npm run test -- --filter " + std::string(std::size_t(i % 200), 'x') + std::to_string(i);
        entry.workingDirectory = "/srv/project-" + std::to_string(i % 50);
        entry.ranAt = kStart + std::chrono::seconds(i);
        entry.exitCode = i % 5;
        entry.duration = 1.5;
        log.push_back(std::move(entry));
    }
    DataPaths::writeAtomically(PaneCommandLog::encode(log), folder / "pane_command_log.json");

    DataPaths::writeAtomically(encodeStoreJson(layoutOf(set)), folder / "session_layout.json");
}

std::shared_ptr<Scheduler> idle() {
    static const auto scheduler = std::make_shared<IdleScheduler>();
    return scheduler;
}

// Whatever the model leaves to the event loop (the queued restore notice, released sessions)
// is run outside the timing.
void dropModel(std::unique_ptr<AppModel>& model) {
    model.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void launch(benchmark::State& state, const DataSet& set) {
    prepare(set);
    dataDirectoryOf(set);
    for (auto _ : state) {
        StartupServices services;
        services.scheduler = idle();
        auto model = std::make_unique<AppModel>(std::move(services));
        state.PauseTiming();
        if (model->tabs().size() != std::size_t(set.workspaces))
            state.SkipWithError("the layout did not come back");
        dropModel(model);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(std::filesystem::file_size(dataDirectoryOf(set) / "pane_command_log.json") +
                                     std::filesystem::file_size(dataDirectoryOf(set) / "history.json") +
                                     std::filesystem::file_size(dataDirectoryOf(set) / "session_layout.json"));
}

// The peer: the same files read and decoded by their own decoders, nothing built from them.
void readAndDecode(benchmark::State& state, const DataSet& set) {
    prepare(set);
    const auto folder = dataDirectoryOf(set);
    for (auto _ : state) {
        for (const char* name : {"settings.json", "app_lock.json", "session_layout.json"})
            benchmark::DoNotOptimize(StoreFile::parse(*DataPaths::readBounded(folder / name, 1 << 20)));
        if (const auto history = DataPaths::readBounded(folder / "history.json", CommandHistory::maxFileBytes))
            benchmark::DoNotOptimize(CommandHistory::decode(*history));
        if (const auto log = DataPaths::readBounded(folder / "pane_command_log.json", PaneCommandLog::defaultMaxFileBytes))
            benchmark::DoNotOptimize(PaneCommandLog::decode(*log));
    }
}

void BM_LaunchTypical(benchmark::State& state) { launch(state, kTypical); }
void BM_ReadAndDecodeTypical(benchmark::State& state) { readAndDecode(state, kTypical); }
void BM_LaunchMaximum(benchmark::State& state) { launch(state, kMaximum); }
void BM_ReadAndDecodeMaximum(benchmark::State& state) { readAndDecode(state, kMaximum); }
BENCHMARK(BM_LaunchTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDecodeTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchMaximum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDecodeMaximum)->Unit(benchmark::kMillisecond);

// restoreSession on a model that has no workspace yet; the shells would start later, from the
// event loop, so none starts here.
void BM_Restore50x8(benchmark::State& state) {
    prepare(kRestore);
    dataDirectoryOf(kRestore);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), idle());
        state.ResumeTiming();
        const bool restored = model->restoreSession();
        state.PauseTiming();
        if (!restored || model->tabs().size() != std::size_t(kRestore.workspaces))
            state.SkipWithError("the layout did not come back");
        dropModel(model);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(std::filesystem::file_size(dataDirectoryOf(kRestore) / "session_layout.json"));
}
BENCHMARK(BM_Restore50x8)->Unit(benchmark::kMillisecond);

void BM_ReadAndDecodeLayout50x8(benchmark::State& state) {
    prepare(kRestore);
    const auto file = dataDirectoryOf(kRestore) / "session_layout.json";
    for (auto _ : state)
        benchmark::DoNotOptimize(StoreFile::parse(*DataPaths::readBounded(file, 1 << 20)));
}
BENCHMARK(BM_ReadAndDecodeLayout50x8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::useScratchHome("startup");
    // No session bus: the settings' secrets go to the private file, as on a machine without a
    // keyring, and no notification service is joined.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-bench-bus", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
