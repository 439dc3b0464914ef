#include "AppModelFixture.h"

#include <nlohmann/json.hpp>

#include "Settings/SettingsStore.h"
#include "core/StoreFile.h"
#include "support/QtWait.h"
#include "WebEngineAsRoot.h"

namespace kelvra::test {

AppModelTest::AppModelTest() {
    // Browser panes make web pages; CI runs as root.
    allowWebEngineAsRoot();
    model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
}

TerminalSession& AppModelTest::addSession(const Uuid& pane, const std::string& directory, bool native) {
    return model->terminalSessions().insert(
        pane, std::make_unique<TerminalSession>(pane, directory, TerminalEnginePreference::automatic, native,
                                                std::nullopt));
}

CLIAgentSessionTracker& AppModelTest::addTracker(const Uuid& pane) {
    return model->agentTrackers().insert(pane, std::make_unique<CLIAgentSessionTracker>());
}

std::vector<std::string> AppModelTest::toastTexts() const {
    std::vector<std::string> texts;
    for (const Toast& toast : model->toasts())
        texts.push_back(toast.text);
    return texts;
}

Json AppModelTest::savedSettingsOnceThemeIs(const std::string& themeName) {
    Json saved;
    const bool written = waitUntil([&] {
        const auto bytes = DataPaths::readBounded(SettingsStore::filePath(), 1 << 20);
        if (!bytes)
            return false;
        saved = StoreFile::parse(*bytes);
        return saved.value("themeName", "") == themeName;
    });
    EXPECT_TRUE(written) << "settings.json never held the theme " << themeName;
    return saved;
}

} // namespace kelvra::test
