#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/MainWindow.h"
#include "App/RootView.h"
#include "AppModel/AppModel.h"
#include "support/ManualScheduler.h"

namespace kelvra::test {

// The application model with its settings in the test's home, and the main window over it on
// the offscreen platform (or whatever platform the run picked). The lock is set up deferred, so
// it does not block unless a test locks it.
class ShellTest : public testing::Test {
public:
    ShellTest();
    ~ShellTest() override;

    void showWindow(QSize size = {1200, 800});
    RootView& root() const { return window->rootView(); }
    void setTheme(const std::string& name);
    // Saves what the window shows now under the test artifacts; returns the picture.
    QImage savePicture(const std::string& name) const;
    // A workspace with one pane tab per leaf count, not backed by sessions.
    std::shared_ptr<WorkspaceTab> addWorkspace(int paneTabs = 1);

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> app;
    std::unique_ptr<MainWindow> window;
};

} // namespace kelvra::test
