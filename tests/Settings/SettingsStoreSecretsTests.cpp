#include "Settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include "MemorySecretStore.h"
#include "SettingsFileTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelvra {
namespace {

using test::MemorySecretStore;

constexpr const char* kKey = "openAIAPIKey";

// One secret from the store and an older settings.json through a load, an edit and a save.
struct SecretRow {
    const char* name;
    std::optional<std::string> stored = {}; // in the store before the load
    std::optional<std::string> inFile = {}; // in the clear in an older settings.json
    bool readable = true;                   // the store answers reads at load
    bool writable = true;                   // the store takes writes at save
    std::string shown = {};                 // the value after the load
    std::optional<std::string> edit = {};   // set between load and save
    std::optional<std::string> storedAfter = {};
    std::optional<std::string> inFileAfter = {};
    std::size_t writes = 0;
    bool saved = true; // what the save reports
};

void PrintTo(const SecretRow& row, std::ostream* out) {
    *out << row.name;
}

class SecretSaveTest : public test::SettingsFileTest, public testing::WithParamInterface<SecretRow> {};

TEST_P(SecretSaveTest, KeepsEverySecretTheUserDidNotRemove) {
    const SecretRow& row = GetParam();
    MemorySecretStore::Contents keyring;
    if (row.stored)
        keyring.secrets[kKey] = *row.stored;
    if (!row.readable)
        keyring.unreadable.insert(kKey);
    keyring.writable = row.writable;
    Json older = {{"themeName", "Nord"}};
    if (row.inFile)
        older[kKey] = *row.inFile;
    writeFile(older.dump());

    SettingsStore store(std::make_unique<MemorySecretStore>(keyring));
    AppSettings settings = load(store);
    EXPECT_EQ(settings.openAIAPIKey, row.shown);
    if (row.edit)
        settings.openAIAPIKey = *row.edit;
    settings.themeName = "Dracula";
    EXPECT_EQ(save(store, settings), row.saved);

    const auto stored = keyring.secrets.find(kKey);
    EXPECT_EQ(stored == keyring.secrets.end() ? std::nullopt : std::optional(stored->second),
              row.storedAfter);
    const Json saved = savedJson();
    EXPECT_EQ(saved.contains(kKey) ? std::optional(saved.at(kKey).get<std::string>()) : std::nullopt,
              row.inFileAfter);
    EXPECT_EQ(keyring.writes.size(), row.writes);
    EXPECT_EQ(saved.at("themeName"), "Dracula");
}

INSTANTIATE_TEST_SUITE_P(
    Secrets, SecretSaveTest,
    testing::Values(
        SecretRow{
            .name = "UnchangedIsNotWrittenAgain", .stored = "sk-1", .shown = "sk-1", .storedAfter = "sk-1"},
        SecretRow{.name = "ChangedIsWritten",
                  .stored = "sk-1",
                  .shown = "sk-1",
                  .edit = "sk-2",
                  .storedAfter = "sk-2",
                  .writes = 1},
        SecretRow{.name = "ClearedIsRemoved", .stored = "sk-1", .shown = "sk-1", .edit = "", .writes = 1},
        // A locked keyring shows the secret as empty; saving that must not remove it.
        SecretRow{.name = "UnreadableSurvivesTheSave",
                  .stored = "sk-1",
                  .readable = false,
                  .shown = "",
                  .storedAfter = "sk-1"},
        SecretRow{.name = "UnreadableSurvivesWhileTheStoreRefuses",
                  .stored = "sk-1",
                  .readable = false,
                  .writable = false,
                  .shown = "",
                  .storedAfter = "sk-1"},
        SecretRow{.name = "EnteredWhileUnreadableIsWritten",
                  .stored = "sk-1",
                  .readable = false,
                  .shown = "",
                  .edit = "sk-2",
                  .storedAfter = "sk-2",
                  .writes = 1},
        SecretRow{.name = "OlderFileSecretMovesToTheStore",
                  .inFile = "sk-legacy",
                  .shown = "sk-legacy",
                  .storedAfter = "sk-legacy",
                  .writes = 1},
        SecretRow{.name = "OlderFileSecretStaysWhileTheStoreRefuses",
                  .inFile = "sk-legacy",
                  .writable = false,
                  .shown = "sk-legacy",
                  .inFileAfter = "sk-legacy",
                  .writes = 1,
                  .saved = false},
        SecretRow{.name = "OlderFileSecretStaysWhileTheStoreIsLocked",
                  .inFile = "sk-legacy",
                  .readable = false,
                  .writable = false,
                  .shown = "sk-legacy",
                  .inFileAfter = "sk-legacy",
                  .writes = 1,
                  .saved = false},
        SecretRow{.name = "OlderFileSecretAlreadyStoredLeavesTheFile",
                  .stored = "sk-legacy",
                  .inFile = "sk-legacy",
                  .shown = "sk-legacy",
                  .storedAfter = "sk-legacy"},
        // A new value is never written in the clear: the older file keeps only what it had.
        SecretRow{.name = "ChangedOlderFileSecretKeepsTheOldOneWhileTheStoreRefuses",
                  .inFile = "sk-legacy",
                  .writable = false,
                  .shown = "sk-legacy",
                  .edit = "sk-new",
                  .inFileAfter = "sk-legacy",
                  .writes = 1,
                  .saved = false},
        SecretRow{.name = "ClearedOlderFileSecretLeavesTheFile",
                  .inFile = "sk-legacy",
                  .shown = "sk-legacy",
                  .edit = ""}),
    [](const auto& row) { return std::string(row.param.name); });

class SettingsStoreSecretsTest : public test::SettingsFileTest {};

// The next save after a failed write tries again, and then the older file lets go of the secret.
TEST_F(SettingsStoreSecretsTest, RefusedSecretIsStoredByALaterSave) {
    writeFile(R"({"openAIAPIKey":"sk-legacy"})");
    MemorySecretStore::Contents keyring;
    keyring.writable = false;
    SettingsStore store(std::make_unique<MemorySecretStore>(keyring));
    const AppSettings settings = load(store);
    EXPECT_FALSE(save(store, settings));
    keyring.writable = true;
    EXPECT_TRUE(save(store, settings));
    EXPECT_EQ(keyring.secrets.at(kKey), "sk-legacy");
    EXPECT_FALSE(savedJson().contains(kKey));
}

// Saves started back to back run one after the other, in call order.
TEST_F(SettingsStoreSecretsTest, OverlappingSavesRunOneAtATime) {
    MemorySecretStore::Contents keyring;
    keyring.slow = true;
    SettingsStore store(std::make_unique<MemorySecretStore>(keyring));
    AppSettings first;
    first.themeName = "First";
    first.openAIAPIKey = "sk-first";
    AppSettings second = first;
    second.themeName = "Second";
    second.openAIAPIKey = "sk-second";
    auto firstSave = store.save(first);
    auto secondSave = store.save(second);
    EXPECT_TRUE(QCoro::waitFor(secondSave));
    EXPECT_TRUE(firstSave.isReady());
    EXPECT_EQ(keyring.mostAtOnce, 1);
    EXPECT_EQ(keyring.secrets.at(kKey), "sk-second");
    EXPECT_EQ(savedJson().at("themeName"), "Second");
}

} // namespace
} // namespace kelvra
