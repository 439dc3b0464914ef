#include "KeyboardPageFixture.h"

#include <nlohmann/json.hpp>

#include "Settings/SettingsStore.h"
#include "core/DataPaths.h"
#include "core/StoreFile.h"
#include "support/QtWait.h"

namespace kelvra::test {

KeyboardPageTest::KeyboardPageTest() {
    app = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    page = std::make_unique<KeyboardSettingsModel>(*app, scheduler);
}

KeyboardPageTest::~KeyboardPageTest() {
    page.reset();
}

void KeyboardPageTest::setShortcuts(std::map<std::string, KeyChord> overrides, AssistantShortcut bar) {
    AppSettings settings = app->settings();
    settings.shortcutOverrides = std::move(overrides);
    settings.assistantBarShortcut = std::move(bar);
    app->setSettings(std::move(settings));
}

Json KeyboardPageTest::savedSettingsOnce(const std::function<bool(const Json&)>& done) {
    Json saved;
    const bool written = waitUntil([&] {
        const auto bytes = DataPaths::readBounded(SettingsStore::filePath(), 1 << 20);
        if (!bytes)
            return false;
        saved = StoreFile::parse(*bytes);
        return done(saved);
    });
    EXPECT_TRUE(written) << "settings.json never held what was expected; last: " << saved.dump();
    return saved;
}

} // namespace kelvra::test
