#pragma once

#include "AppModel/AppModel.h"

#include "WorkspaceFixture.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvra::test {

// An application model on the manual clock, saving its settings through a real store into the
// test's private home.
class AppModelTest : public testing::Test {
public:
    AppModelTest();

    // A session for the pane, not started, in `directory` (which must exist).
    TerminalSession& addSession(const Uuid& pane, const std::string& directory, bool native = false);
    CLIAgentSessionTracker& addTracker(const Uuid& pane);
    // The texts of the toasts shown now, oldest first.
    std::vector<std::string> toastTexts() const;
    // settings.json once the store has written it with `themeName`.
    static Json savedSettingsOnceThemeIs(const std::string& themeName);

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> model;
};

} // namespace kelvra::test
