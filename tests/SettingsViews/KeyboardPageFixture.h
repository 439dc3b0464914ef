#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "AppModel/AppModel.h"
#include "SettingsViews/KeyboardSettingsModel.h"
#include "core/StoreJson.h"
#include "support/ManualScheduler.h"

namespace kelvra::test {

// The keyboard page's model over an application model on the manual clock, whose settings are
// saved by a real store into the test's private home.
class KeyboardPageTest : public testing::Test {
public:
    KeyboardPageTest();
    ~KeyboardPageTest() override;

    // Assigns settings with these shortcut fields, as the settings file could hold them.
    void setShortcuts(std::map<std::string, KeyChord> overrides, AssistantShortcut bar = {});
    // settings.json once the store has written a value for which `done` holds.
    static Json savedSettingsOnce(const std::function<bool(const Json&)>& done);

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> app;
    std::unique_ptr<KeyboardSettingsModel> page;
};

} // namespace kelvra::test
