// The keyring store against a real Secret Service on a private bus (see support/PrivateKeyring.h).
#include "SecretStatePrinter.h"
#include "Security/FileSecretStore.h"
#include "Security/KeyringSecretStore.h"

#include "core/DataPaths.h"
#include "support/PrivateKeyring.h"
#include "support/TempDir.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using QCoro::waitFor;
using test::PrivateKeyring;

TEST(KeyringSecretStore, ReadsWritesAndRemovesKeyringEntries) {
    if (!PrivateKeyring::enter())
        return;
    KeyringSecretStore store;
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::absent());
    EXPECT_EQ(waitFor(store.write("openAIAPIKey", "sk-one")), SecretState::found("sk-one"));
    EXPECT_EQ(PrivateKeyring::lookup("/openAIAPIKey"), "sk-one");
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::found("sk-one"));
    EXPECT_EQ(waitFor(store.write("openAIAPIKey", "")), SecretState::absent());
    EXPECT_EQ(PrivateKeyring::lookup("/openAIAPIKey"), std::nullopt);
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::absent());
}

// A locked keyring is not an empty one: its entries read as unavailable, never as absent, and
// they are all there once it is unlocked.
TEST(KeyringSecretStore, LockedKeyringReadsAsUnavailable) {
    if (!PrivateKeyring::enter())
        return;
    KeyringSecretStore store;
    ASSERT_EQ(waitFor(store.write("openAIAPIKey", "sk-one")), SecretState::found("sk-one"));
    PrivateKeyring::lock();
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::unavailable("The keyring is locked."));
    // The keyring still tells which entries exist.
    EXPECT_EQ(waitFor(store.read("anthropicAPIKey")), SecretState::absent());
    EXPECT_EQ(waitFor(store.write("anthropicAPIKey", "sk-two")).kind(), SecretState::Kind::unavailable);
    PrivateKeyring::unlock();
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::found("sk-one"));
    EXPECT_EQ(waitFor(store.read("anthropicAPIKey")), SecretState::absent());
}

// The unnamed profile and the profile named "default" used to share entries.
TEST(KeyringSecretStore, EveryProfileHasEntriesOfItsOwn) {
    if (!PrivateKeyring::enter())
        return;
    KeyringSecretStore unnamed;
    waitFor(unnamed.write("token", "u"));
    for (const char* profile : {"default", "work"}) {
        test::ScopedEnv named("KELVRA_DATA_PROFILE", profile);
        KeyringSecretStore store;
        EXPECT_EQ(waitFor(store.read("token")), SecretState::absent()) << profile;
        waitFor(store.write("token", profile));
    }
    EXPECT_EQ(waitFor(unnamed.read("token")), SecretState::found("u"));
    EXPECT_EQ(PrivateKeyring::lookup("/token"), "u");
    EXPECT_EQ(PrivateKeyring::lookup("default/token"), "default");
    EXPECT_EQ(PrivateKeyring::lookup("work/token"), "work");
}

struct AdoptionRow {
    const char* name;
    bool namedDefaultProfileExists;
};

void PrintTo(const AdoptionRow& row, std::ostream* out) {
    *out << row.name;
}

class KeyringAdoptionTest : public testing::TestWithParam<AdoptionRow> {};

// Entries an older version wrote for the unnamed profile under "default/" move to its own names
// once; the profile named "default", where it exists, keeps reading its copy.
TEST_P(KeyringAdoptionTest, UnnamedProfileAdoptsOlderEntriesOnce) {
    if (!PrivateKeyring::enter())
        return;
    const bool namedDefault = GetParam().namedDefaultProfileExists;
    if (namedDefault)
        fs::create_directories(DataPaths::homeDirectory() / ".kelvra-ide-default");
    {
        test::ScopedEnv older("KELVRA_DATA_PROFILE", "default");
        KeyringSecretStore store;
        waitFor(store.write("openAIAPIKey", "sk-old"));
        waitFor(store.write("anthropicAPIKey", "sk-ant-old"));
    }
    KeyringSecretStore unnamed;
    waitFor(unnamed.write("anthropicAPIKey", "sk-ant-new"));
    const std::vector<std::string> names{"openAIAPIKey", "anthropicAPIKey", "memoryRemoteToken"};
    waitFor(unnamed.adoptOlderEntries(names));

    EXPECT_EQ(waitFor(unnamed.read("openAIAPIKey")), SecretState::found("sk-old"));
    EXPECT_EQ(waitFor(unnamed.read("anthropicAPIKey")), SecretState::found("sk-ant-new"));
    EXPECT_EQ(waitFor(unnamed.read("memoryRemoteToken")), SecretState::absent());
    const auto kept = [&](const char* value) {
        return namedDefault ? std::optional<std::string>(value) : std::nullopt;
    };
    EXPECT_EQ(PrivateKeyring::lookup("default/openAIAPIKey"), kept("sk-old"));
    EXPECT_EQ(PrivateKeyring::lookup("default/anthropicAPIKey"), kept("sk-ant-old"));

    // Once: a secret the user removes afterwards does not come back.
    waitFor(unnamed.write("openAIAPIKey", ""));
    waitFor(unnamed.adoptOlderEntries(names));
    EXPECT_EQ(waitFor(unnamed.read("openAIAPIKey")), SecretState::absent());
}

INSTANTIATE_TEST_SUITE_P(Profiles, KeyringAdoptionTest,
                         testing::Values(AdoptionRow{"OlderEntriesMove", false},
                                         AdoptionRow{"NamedDefaultProfileKeepsItsEntries", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Entries a locked keyring holds are adopted by a later load, not given up.
TEST(KeyringSecretStore, AdoptionWaitsForAnUnlockedKeyring) {
    if (!PrivateKeyring::enter())
        return;
    {
        test::ScopedEnv older("KELVRA_DATA_PROFILE", "default");
        KeyringSecretStore store;
        waitFor(store.write("openAIAPIKey", "sk-old"));
    }
    KeyringSecretStore unnamed;
    PrivateKeyring::lock();
    waitFor(unnamed.adoptOlderEntries({"openAIAPIKey"}));
    PrivateKeyring::unlock();
    EXPECT_EQ(waitFor(unnamed.read("openAIAPIKey")), SecretState::absent());
    waitFor(unnamed.adoptOlderEntries({"openAIAPIKey"}));
    EXPECT_EQ(waitFor(unnamed.read("openAIAPIKey")), SecretState::found("sk-old"));
}

// A keyring call returns at once and answers from the application's event loop; it never runs
// a loop of its own.
TEST(KeyringSecretStore, CallsReturnBeforeTheKeyringAnswers) {
    if (!PrivateKeyring::enter())
        return;
    KeyringSecretStore store;
    bool eventLoopRan = false;
    QTimer::singleShot(0, [&] { eventLoopRan = true; });
    auto writing = store.write("token", "t");
    auto reading = store.read("token");
    EXPECT_FALSE(writing.isReady());
    EXPECT_FALSE(reading.isReady());
    EXPECT_FALSE(eventLoopRan);
    EXPECT_EQ(waitFor(reading), SecretState::found("t"));
    EXPECT_TRUE(eventLoopRan);
}

TEST(KeyringSecretStore, IsTheSystemStoreWhereASecretServiceRunsAndSaysSo) {
    if (!PrivateKeyring::enter())
        return;
    const auto store = SecretStore::system();
    EXPECT_EQ(store->locationDescription(), "Stored in the system keyring.");
    waitFor(store->write("token", "abc"));
    EXPECT_EQ(PrivateKeyring::lookup("/token"), "abc");
    EXPECT_FALSE(fs::exists(FileSecretStore::defaultFile()));
}

} // namespace
} // namespace kelvra
