// Settings against a real Secret Service on a private bus (see support/PrivateKeyring.h).
#include "Settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include "SettingsFileTest.h"
#include "support/PrivateKeyring.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace kelvra {
namespace {

using test::PrivateKeyring;

class SettingsKeyringTest : public test::SettingsFileTest {
protected:
    static AppSettings everySecretSet() {
        AppSettings settings;
        for (std::string_view key : AppSettings::secretKeys)
            settings.secret(key) = "secret-" + std::string(key);
        return settings;
    }
    // The unnamed profile's keyring entry of a setting.
    static std::string entry(std::string_view key) { return "/" + std::string(key); }
};

// A keyring locked at start shows every secret as empty; a settings change saved then must not
// erase a single key.
TEST_F(SettingsKeyringTest, FailedReadThenSaveKeepsEveryStoredKey) {
    if (!PrivateKeyring::enter())
        return;
    const AppSettings stored = everySecretSet();
    {
        SettingsStore store;
        ASSERT_TRUE(save(store, stored));
    }
    PrivateKeyring::lock();
    SettingsStore store;
    AppSettings loaded = load(store);
    for (std::string_view key : AppSettings::secretKeys)
        EXPECT_EQ(loaded.secret(key), "") << key;
    loaded.themeName = "Nord";
    EXPECT_TRUE(save(store, loaded));

    PrivateKeyring::unlock();
    SettingsStore later;
    AppSettings expected = stored;
    expected.themeName = "Nord";
    EXPECT_EQ(load(later), expected);
}

// A secret an older settings.json holds in the clear stays there until the keyring has it.
TEST_F(SettingsKeyringTest, OlderFileSecretLeavesTheFileOnlyOnceTheKeyringHoldsIt) {
    if (!PrivateKeyring::enter())
        return;
    writeFile(R"({"openAIAPIKey":"sk-legacy","themeName":"Nord"})");
    PrivateKeyring::lock();
    SettingsStore store;
    const AppSettings loaded = load(store);
    EXPECT_EQ(loaded.openAIAPIKey, "sk-legacy");
    EXPECT_FALSE(save(store, loaded));
    EXPECT_EQ(savedJson().at("openAIAPIKey"), "sk-legacy");

    PrivateKeyring::unlock();
    EXPECT_TRUE(save(store, loaded));
    EXPECT_EQ(PrivateKeyring::lookup(entry("openAIAPIKey")), "sk-legacy");
    EXPECT_FALSE(savedJson().contains("openAIAPIKey"));
}

// The save returns while the keyring works and finishes from the application's event loop;
// it never spins a loop of its own.
TEST_F(SettingsKeyringTest, SaveNeverRunsTheEventLoop) {
    if (!PrivateKeyring::enter())
        return;
    SettingsStore store;
    AppSettings settings;
    settings.openAIAPIKey = "sk-one";
    bool eventLoopRan = false;
    QTimer::singleShot(0, [&] { eventLoopRan = true; });
    auto saving = store.save(settings);
    EXPECT_FALSE(saving.isReady());
    EXPECT_FALSE(eventLoopRan);
    EXPECT_TRUE(QCoro::waitFor(saving));
    EXPECT_EQ(PrivateKeyring::lookup(entry("openAIAPIKey")), "sk-one");
}

} // namespace
} // namespace kelvra
