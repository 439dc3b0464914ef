#include "StartupFixture.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>

#include "AppLock/AppLockStore.h"
#include "Settings/SettingsStore.h"
#include "core/StoreFile.h"
#include "TerminalPaneFixture.h"
#include "support/QtWait.h"

namespace kelvra::test {

namespace {

// Few rounds: the tests are about who waits for the lock, not the cost of a derivation.
constexpr std::int64_t kLockIterations = 1000;

} // namespace

StartupTest::~StartupTest() {
    if (!model)
        return;
    // Restored panes run real shells; they end with their sessions.
    releaseAllTerminals(*model);
    model->waitForLayoutWrites();
    model.reset();
}

AppModel& StartupTest::launch(StartupServices services) {
    services.scheduler = scheduler;
    services.crewHostsServices = false;
    services.beforeStep = [this, probe = std::move(services.beforeStep)](std::string_view step) {
        steps.emplace_back(step);
        if (probe)
            probe(step);
    };
    model = std::make_unique<AppModel>(std::move(services));
    return *model;
}

void StartupTest::writeData(const std::string& name, const std::string& content) {
    DataPaths::writeAtomically(content, dataDirectory() / name);
}

void StartupTest::stage(const std::map<std::string, std::string>& files, bool complete) {
    const auto folder = dataDirectory() / "restore-pending";
    std::filesystem::create_directories(folder);
    for (const auto& [name, content] : files)
        DataPaths::writeAtomically(content, folder / name);
    if (complete)
        DataPaths::writeAtomically("1", folder / ".complete");
}

std::string StartupTest::layoutOfOnePane(const Uuid& pane) {
    return R"({"version": 1, "activeTabIndex": 0, "tabs": [{"originDirectory": "/", "paneTabs": [{"root": {"leaf": )"
           R"({"_0": {"id": ")" +
           pane.toString() + R"(", "kind": "terminal", "workingDirectory": "/"}}}}]}]})";
}

void StartupTest::setLockPassword(const std::string& password) {
    ASSERT_TRUE(AppLockStore(AppLockStore::defaultFile(), kLockIterations).setPassword(password));
}

Json StartupTest::storedSettings() {
    const auto bytes = DataPaths::readBounded(SettingsStore::filePath(), 1 << 20);
    return bytes ? StoreFile::parse(*bytes) : Json();
}

void StartupTest::settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace kelvra::test
