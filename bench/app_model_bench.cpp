// Saving the layout of a large window: persistSession over 50 workspaces of 8 terminal panes each
// (snapshot of the live model and store encoding on the main thread; the atomic 0600 write on the
// layout writer's thread), beside the peer measured in the same run, QJsonDocument::toJson of the
// same document. The target is below 10 ms of main-thread time per save.
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "Settings/SettingsStore.h"
#include "core/StoreJson.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include <filesystem>
#include <memory>

namespace {

using namespace kelvra;

constexpr int kWorkspaces = 50;
constexpr int kPanesPerWorkspace = 8;

PaneNode column(const std::vector<PaneLeaf>& leaves) {
    PaneBranch branch{Uuid::random(), SplitAxis::vertical, {}};
    for (const PaneLeaf& leaf : leaves)
        branch.children.push_back({1.0, PaneNode(leaf)});
    return branch;
}

// Every workspace: two columns of four terminal panes, each with its (unstarted) session.
AppModel& largeModel() {
    static AppModel* model = [] {
        bench::useScratchHome("app-model");
        auto* built = new AppModel(AppSettings{}, std::make_unique<SettingsStore>());
        for (int w = 0; w < kWorkspaces; ++w) {
            std::vector<PaneLeaf> left, right;
            for (int p = 0; p < kPanesPerWorkspace; ++p) {
                const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, p == 0 ? std::optional<std::string>("Server") : std::nullopt};
                (p < kPanesPerWorkspace / 2 ? left : right).push_back(leaf);
                built->terminalSessions().insert(
                    leaf.id, std::make_unique<TerminalSession>(leaf.id, "/tmp", TerminalEnginePreference::automatic,
                                                               false, std::nullopt));
            }
            PaneBranch root{Uuid::random(), SplitAxis::horizontal, {{1.0, column(left)}, {1.0, column(right)}}};
            WorkspaceTab::Fields fields;
            fields.id = Uuid::random();
            fields.customTitle = "Workspace " + std::to_string(w);
            fields.originDirectory = "/srv/project-" + std::to_string(w);
            fields.colorIndex = w % 7;
            fields.paneTabs = {{Uuid::random(), std::nullopt, PaneNode(std::move(root)), left.front().id, std::nullopt}};
            built->addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));
        }
        return built;
    }();
    return *model;
}

// What a save costs the main thread: snapshot, encoding and the hand-over to the layout writer.
// Each round waits for the previous write outside the timing, so no save is folded into another.
void BM_PersistSession(benchmark::State& state) {
    AppModel& model = largeModel();
    for (auto _ : state) {
        model.persistSession();
        state.PauseTiming();
        model.waitForLayoutWrites();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(std::filesystem::file_size(SessionSnapshot::filePath()));
}
BENCHMARK(BM_PersistSession)->Unit(benchmark::kMillisecond);

// The whole save until the file is on disk, for reference.
void BM_PersistSessionOnDisk(benchmark::State& state) {
    AppModel& model = largeModel();
    for (auto _ : state) {
        model.persistSession();
        model.waitForLayoutWrites();
    }
}
BENCHMARK(BM_PersistSessionOnDisk)->Unit(benchmark::kMillisecond);

// The part that is not the file system: the snapshot of the live model and its store encoding.
void BM_SnapshotAndEncode(benchmark::State& state) {
    AppModel& model = largeModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeStoreJson(model.sessionSnapshot().toJson()));
}
BENCHMARK(BM_SnapshotAndEncode)->Unit(benchmark::kMillisecond);

// The peer: Qt's own writer producing the indented text of the same document, no file.
void BM_QJsonDocumentToJson(benchmark::State& state) {
    const std::string bytes = encodeStoreJson(largeModel().sessionSnapshot().toJson());
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Indented));
    state.counters["bytes"] = double(document.toJson(QJsonDocument::Indented).size());
}
BENCHMARK(BM_QJsonDocumentToJson)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
