#include "Security/FileSecretStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvra;
namespace fs = std::filesystem;

TEST(FileSecretStore, KeepsSecretsPrivateAndRemovesOnEmpty) {
    test::TempDir dir;
    FileSecretStore store(dir.path() / "secrets.json");
    EXPECT_FALSE(store.read("openAIAPIKey"));
    ASSERT_TRUE(store.write("openAIAPIKey", "sk-one"));
    ASSERT_TRUE(store.write("linearToken", "lin_api_two"));
    EXPECT_EQ(store.read("openAIAPIKey"), "sk-one");

    struct stat info {};
    ::stat((dir.path() / "secrets.json").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(store.write("openAIAPIKey", ""));
    EXPECT_FALSE(store.read("openAIAPIKey"));
    EXPECT_EQ(store.read("linearToken"), "lin_api_two");
}

TEST(FileSecretStore, DataProfilesDoNotShareSecrets) {
    const fs::path plain = FileSecretStore::defaultFile();
    test::ScopedEnv profile("KELVRA_DATA_PROFILE", "work");
    const fs::path work = FileSecretStore::defaultFile();
    EXPECT_NE(plain.parent_path(), work.parent_path());
    FileSecretStore(work).write("token", "w");
    EXPECT_FALSE(FileSecretStore(plain).read("token"));
}

TEST(FileSecretStore, DamagedFileIsSetAsideNotOverwritten) {
    test::TempDir dir;
    const auto file = dir.write("secrets.json", "{broken");
    FileSecretStore store(file);
    EXPECT_FALSE(store.read("token"));
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        keptAside = keptAside || entry.path().filename().string().starts_with("secrets.json.unreadable-");
    EXPECT_TRUE(keptAside);
    EXPECT_TRUE(store.write("token", "t"));
    EXPECT_EQ(store.read("token"), "t");
}

TEST(SecretStore, WithoutKeyringServiceFallsBackToThePrivateFile) {
    test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-test-bus");
    auto store = SecretStore::system();
    ASSERT_TRUE(store->write("token", "abc"));
    EXPECT_EQ(FileSecretStore(FileSecretStore::defaultFile()).read("token"), "abc");
    EXPECT_NE(store->locationDescription().find("private file"), std::string::npos);
}
