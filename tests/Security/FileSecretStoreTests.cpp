#include "SecretStatePrinter.h"
#include "Security/FileSecretStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvra;
namespace fs = std::filesystem;
using QCoro::waitFor;

TEST(FileSecretStore, KeepsSecretsPrivateAndRemovesOnEmpty) {
    test::TempDir dir;
    FileSecretStore store(dir.path() / "secrets.json");
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::absent());
    EXPECT_EQ(waitFor(store.write("openAIAPIKey", "sk-one")), SecretState::found("sk-one"));
    waitFor(store.write("linearToken", "lin_api_two"));
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::found("sk-one"));

    struct stat info {};
    ::stat((dir.path() / "secrets.json").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(waitFor(store.write("openAIAPIKey", "")), SecretState::absent());
    EXPECT_EQ(waitFor(store.read("openAIAPIKey")), SecretState::absent());
    EXPECT_EQ(waitFor(store.read("linearToken")), SecretState::found("lin_api_two"));
}

TEST(FileSecretStore, DataProfilesDoNotShareSecrets) {
    const fs::path plain = FileSecretStore::defaultFile();
    test::ScopedEnv profile("KELVRA_DATA_PROFILE", "work");
    const fs::path work = FileSecretStore::defaultFile();
    EXPECT_NE(plain.parent_path(), work.parent_path());
    FileSecretStore workStore(work);
    waitFor(workStore.write("token", "w"));
    FileSecretStore plainStore(plain);
    EXPECT_EQ(waitFor(plainStore.read("token")), SecretState::absent());
}

// A damaged file is not "no secrets": the read says it cannot tell, and the file is kept aside.
TEST(FileSecretStore, DamagedFileReadsAsUnavailableAndIsSetAside) {
    test::TempDir dir;
    const auto file = dir.write("secrets.json", "{broken");
    FileSecretStore store(file);
    const SecretState state = waitFor(store.read("token"));
    EXPECT_EQ(state.kind(), SecretState::Kind::unavailable);
    EXPECT_NE(state.reason().find("secrets.json.unreadable-"), std::string::npos) << state.reason();
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        keptAside = keptAside || (entry.path().filename().string().starts_with("secrets.json.unreadable-") &&
                                  test::readFile(entry.path()) == "{broken");
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(waitFor(store.write("token", "t")), SecretState::found("t"));
    EXPECT_EQ(waitFor(store.read("token")), SecretState::found("t"));
}

TEST(FileSecretStore, WriteThatCannotReachTheDiskIsUnavailable) {
    test::TempDir dir;
    FileSecretStore store(dir.path() / "missing-folder" / "secrets.json");
    const SecretState state = waitFor(store.write("token", "t"));
    EXPECT_EQ(state.kind(), SecretState::Kind::unavailable);
    EXPECT_NE(state.reason().find("missing-folder"), std::string::npos) << state.reason();
}

// Without a session bus there is no keyring: the private file holds the secrets, and the text
// shown where a secret is entered says so.
TEST(SecretStore, WithoutASessionBusUsesThePrivateFileAndSaysSo) {
    test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-test-bus");
    auto store = SecretStore::system();
    EXPECT_EQ(waitFor(store->write("token", "abc")), SecretState::found("abc"));
    FileSecretStore file(FileSecretStore::defaultFile());
    EXPECT_EQ(waitFor(file.read("token")), SecretState::found("abc"));
    EXPECT_EQ(store->locationDescription(),
              "Stored in a private file (~/.kelvra-ide/secrets.json, readable only by you) because no system "
              "keyring is running.");
}
