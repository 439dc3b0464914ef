// A real shell moving into an iOS app's folder has that folder probed.
#include "TerminalPaneFixture.h"

#include "Process/ProcessRunner.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"

#include <QThreadPool>

namespace kelvra {
namespace {

class SimulatorRefresh : public test::TerminalPaneTest {};

TEST_F(SimulatorRefresh, AShellMovingIntoAnAppFolderHasItProbed) {
    test::GitRepoFixture repo;
    repo.write("App.xcodeproj/project.pbxproj", "IPHONEOS_DEPLOYMENT_TARGET = 17.0;");
    const std::filesystem::path folder = repo.path() / "Sources";
    std::filesystem::create_directories(folder);

    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "cd '" + folder.string() + "'");
    // The shell may report its new folder after the command's end: the settling wait is moved on
    // until the probe has run.
    ASSERT_TRUE(test::waitUntil([&] {
        advance(std::chrono::milliseconds(250));
        ProcessRunner::workerPool().waitForDone(100);
        return model->iosAppRepoCache().contains(folder.string());
    }));
}

} // namespace
} // namespace kelvra
