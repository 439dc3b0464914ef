#pragma once

#include "AppModel/AppModel.h"

#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvra::test {

// Launches the application model the way the application does, over the test's private home (an
// empty data directory to begin with): real stores, a real app lock and the scripted account,
// release updater and secret store of StartupServices where a test asks for them. Records the
// steps as they run.
class StartupTest : public testing::Test {
public:
    ~StartupTest() override;

    // Builds the model; `services` may carry stand-ins and a step probe (its scheduler is the
    // fixture's).
    AppModel& launch(StartupServices services = {});

    static std::filesystem::path dataDirectory() { return DataPaths::configDirectory(); }
    // Writes a file of the data directory.
    static void writeData(const std::string& name, const std::string& content);
    // Stages a restore as the restore flow leaves it: the files in restore-pending, with the
    // completion marker when `complete`.
    static void stage(const std::map<std::string, std::string>& files, bool complete = true);
    // A layout of one workspace holding one terminal pane with that id, started in "/".
    static std::string layoutOfOnePane(const Uuid& pane);
    // A password on the app lock, so the launch starts locked.
    static void setLockPassword(const std::string& password);
    // The settings file as stored now.
    static Json storedSettings();
    // Runs the events the constructor queued (the restore notice).
    static void settle();

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::vector<std::string> steps;
    std::unique_ptr<AppModel> model;
};

} // namespace kelvra::test
