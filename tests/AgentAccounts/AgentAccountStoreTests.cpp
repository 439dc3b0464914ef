#include "AgentAccounts/AgentAccountStore.h"

#include "core/FileError.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvra {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1740821400; // 2025-03-01T09:30:00Z
const Date kLoadedAt = IsoDate::fromUnixSeconds(kNow);

const char* const kStoreClaudeID = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
const char* const kStoreCodexID = "11111111-2222-4333-8444-555555555555";

// A valid file: one account of each kind, the Claude Code one the default.
Json validDocument() {
    return Json::parse(R"({
        "version": 1,
        "accounts": [
            {"id": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "kind": "claude", "name": "Work",
             "directory": "/data/agent-accounts/claude/0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
             "createdAt": "2025-03-01T09:30:00Z"},
            {"id": "11111111-2222-4333-8444-555555555555", "kind": "codex", "name": "Side",
             "directory": "/data/agent-accounts/codex/11111111-2222-4333-8444-555555555555",
             "createdAt": "2025-02-01T00:00:00Z"}
        ],
        "defaults": {"claude": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"}
    })");
}

AgentAccountsState validState() {
    AgentAccountsState state;
    state.accounts = {
        {*Uuid::parse(kStoreClaudeID), AgentAccountKind::claude, "Work",
         "/data/agent-accounts/claude/0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", IsoDate::fromUnixSeconds(kNow)},
        {*Uuid::parse(kStoreCodexID), AgentAccountKind::codex, "Side",
         "/data/agent-accounts/codex/11111111-2222-4333-8444-555555555555", *IsoDate::parse("2025-02-01T00:00:00Z")}};
    state.defaults = {{"claude", *Uuid::parse(kStoreClaudeID)}};
    return state;
}

std::string withDocument(const std::function<void(Json&)>& change) {
    Json document = validDocument();
    change(document);
    return document.dump();
}

// A valid document padded with blanks to `size` bytes.
std::string paddedTo(std::size_t size) {
    std::string bytes = validDocument().dump();
    bytes.append(size - bytes.size(), ' ');
    return bytes;
}

struct LoadCase {
    std::string name;
    std::function<std::string()> bytes;
    bool loads;
};

std::vector<LoadCase> loadCases() {
    std::vector<LoadCase> cases{
        {"ExactlyOneMebibyte", [] { return paddedTo(1024 * 1024); }, true},
        {"OneByteOverOneMebibyte", [] { return paddedTo(1024 * 1024 + 1); }, false},
        {"NotJson", [] { return std::string("{\"version\": 1,"); }, false},
        {"TopLevelArray", [] { return std::string("[]"); }, false},
        {"VersionTwo", [] { return std::string(R"({"version": 2, "accounts": [], "defaults": {}})"); }, false},
        {"UnknownKind", [] { return withDocument([](Json& d) { d["accounts"][1]["kind"] = "gemini"; }); }, false},
        {"IdNotAUuid", [] { return withDocument([](Json& d) { d["accounts"][0]["id"] = "work"; }); }, false},
        {"DefaultNotAUuid", [] { return withDocument([](Json& d) { d["defaults"]["codex"] = "system"; }); }, false},
        {"DateWithFraction",
         [] { return withDocument([](Json& d) { d["accounts"][0]["createdAt"] = "2025-03-01T09:30:00.5Z"; }); },
         false},
        {"NameNotAString", [] { return withDocument([](Json& d) { d["accounts"][0]["name"] = 7; }); }, false},
        {"UnknownKeysAtBothLevels", [] {
             return withDocument([](Json& d) {
                 d["extra"] = {{"a", 1}};
                 d["accounts"][0]["colour"] = "red";
             });
         }, true},
        {"LowerCaseIds", [] {
             // The Codex id has no letters; the Claude Code one is stored as an id and a default.
             std::string bytes = validDocument().dump();
             const std::string upper = kStoreClaudeID;
             std::string lower = upper;
             std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
             for (std::size_t at = 0; (at = bytes.find(upper, at)) != std::string::npos; at += upper.size())
                 bytes.replace(at, upper.size(), lower);
             return bytes;
         }, true},
    };
    for (const char* key : {"version", "accounts", "defaults"})
        cases.push_back({std::string("Without_") + key,
                         [key] { return withDocument([key](Json& d) { d.erase(key); }); }, false});
    for (const char* key : {"id", "kind", "name", "directory", "createdAt"})
        cases.push_back({std::string("AccountWithout_") + key,
                         [key] { return withDocument([key](Json& d) { d["accounts"][0].erase(key); }); }, false});
    return cases;
}

class AgentAccountStoreLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    test::TempDir dir;
    fs::path file = dir.path() / "agent_accounts.json";
    AgentAccountStore store{file};
};

TEST_P(AgentAccountStoreLoad, AcceptsOrSetsTheFileAside) {
    const std::string bytes = GetParam().bytes();
    dir.write("agent_accounts.json", bytes);
    const auto result = store.load(kLoadedAt);
    const fs::path aside = dir.path() / ("agent_accounts.json.unreadable-" + std::to_string(kNow));
    if (GetParam().loads) {
        ASSERT_EQ(result.status, StoreFile::LoadStatus::loaded);
        EXPECT_EQ(result.value, validState());
        EXPECT_EQ(test::readFile(file), bytes);
        EXPECT_FALSE(fs::exists(aside));
    } else {
        EXPECT_EQ(result.status, StoreFile::LoadStatus::setAside);
        EXPECT_EQ(result.value, std::nullopt);
        EXPECT_EQ(result.setAsidePath, aside);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(test::readFile(aside), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AgentAccountStoreLoad, ::testing::ValuesIn(loadCases()),
                         [](const auto& row) { return row.param.name; });

TEST(AgentAccountStore, MissingFileLoadsAsMissingAndCreatesNothing) {
    test::TempDir dir;
    const AgentAccountStore store(dir.path() / "data" / "agent_accounts.json");
    const auto result = store.load(kLoadedAt);
    EXPECT_EQ(result.status, StoreFile::LoadStatus::missing);
    EXPECT_EQ(result.setAsidePath, std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The injected clock gives both loads the same second: the second move finds its name taken, so
// the file stays; the save after it still never overwrites it.
TEST(AgentAccountStore, TwoUnusableLoadsInOneSecondThenASave) {
    test::TempDir dir;
    const AgentAccountStore store(dir.path() / "agent_accounts.json");
    const fs::path aside = dir.path() / ("agent_accounts.json.unreadable-" + std::to_string(kNow));

    dir.write("agent_accounts.json", "first");
    EXPECT_EQ(store.load(kLoadedAt).setAsidePath, aside);
    dir.write("agent_accounts.json", "second");
    const auto second = store.load(kLoadedAt);
    EXPECT_EQ(second.status, StoreFile::LoadStatus::setAside);
    EXPECT_EQ(second.setAsidePath, std::nullopt);
    EXPECT_EQ(test::readFile(store.fileURL()), "second");
    EXPECT_EQ(test::readFile(aside), "first");

    store.save(validState(), kLoadedAt);
    fs::path numbered = aside;
    numbered += "-1";
    EXPECT_EQ(test::readFile(numbered), "second");
    EXPECT_EQ(test::readFile(aside), "first");
    EXPECT_EQ(store.load(kLoadedAt).value, validState());
}

TEST(AgentAccountStore, SaveWritesSortedKeysUpperCaseIdsWholeSecondsAndMode0600) {
    test::TempDir dir;
    const AgentAccountStore store(dir.path() / "new" / "agent_accounts.json");
    AgentAccountsState state = validState();
    state.accounts[0].createdAt += std::chrono::milliseconds(700); // dropped on disk
    state.defaults["codex"] = *Uuid::parse(kStoreCodexID);
    store.save(state);

    EXPECT_EQ(test::readFile(store.fileURL()), R"({
  "accounts" : [
    {
      "createdAt" : "2025-03-01T09:30:00Z",
      "directory" : "\/data\/agent-accounts\/claude\/0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
      "id" : "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
      "kind" : "claude",
      "name" : "Work"
    },
    {
      "createdAt" : "2025-02-01T00:00:00Z",
      "directory" : "\/data\/agent-accounts\/codex\/11111111-2222-4333-8444-555555555555",
      "id" : "11111111-2222-4333-8444-555555555555",
      "kind" : "codex",
      "name" : "Side"
    }
  ],
  "defaults" : {
    "claude" : "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
    "codex" : "11111111-2222-4333-8444-555555555555"
  },
  "version" : 1
})");
    EXPECT_EQ(test::modeOf(store.fileURL()), 0600u);

    const auto loaded = store.load(kLoadedAt);
    ASSERT_EQ(loaded.status, StoreFile::LoadStatus::loaded);
    state.accounts[0].createdAt = IsoDate::fromUnixSeconds(kNow);
    EXPECT_EQ(loaded.value, state);

    store.save(AgentAccountsState{});
    EXPECT_EQ(store.load(kLoadedAt).value, AgentAccountsState{});
}

// Runs `body` in a child process as the unprivileged user "nobody" when this process is root, so
// that permissions hold; returns the child's exit status.
int inChildWithoutPrivileges(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(AgentAccountStore, SaveFailsAndKeepsAnUnusableFileItCannotMoveAside) {
    test::TempDir dir;
    const auto file = dir.write("agent_accounts.json", "{broken");
    const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, readable);
    // Readable and searchable by everyone, writable by no one but root.
    fs::permissions(dir.path(), readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const AgentAccountStore store(file);

    const int status = inChildWithoutPrivileges([&] {
        try {
            store.save(validState(), kLoadedAt);
            return 1;
        } catch (const FileError& error) {
            return error.path() == file && error.errorNumber() == EACCES &&
                           std::string(error.what()).find("set aside") != std::string::npos
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::readFile(file), "{broken");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

struct DefaultCase {
    const char* name;
    const char* claudeDefault; // null: no entry
    bool removeClaudeAccount;
    bool expectClaudeAccount;
};

class AgentAccountsStateDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(AgentAccountsStateDefaults, OnlyAnExistingAccountOfTheKindIsTheDefault) {
    AgentAccountsState state = validState();
    state.defaults.clear();
    if (GetParam().claudeDefault)
        state.defaults["claude"] = *Uuid::parse(GetParam().claudeDefault);
    if (GetParam().removeClaudeAccount)
        state.accounts.erase(state.accounts.begin());
    const auto account = state.defaultAccount(AgentAccountKind::claude);
    EXPECT_EQ(account.has_value(), GetParam().expectClaudeAccount);
    if (account) {
        EXPECT_EQ(account->id.toString(), kStoreClaudeID);
    }
    EXPECT_EQ(state.defaultAccount(AgentAccountKind::codex), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(States, AgentAccountsStateDefaults,
                         ::testing::Values(DefaultCase{"AccountOfTheKind", kStoreClaudeID, false, true},
                                           DefaultCase{"NoEntry", nullptr, false, false},
                                           DefaultCase{"AccountOfTheOtherKind", kStoreCodexID, false, false},
                                           DefaultCase{"RemovedAccount", kStoreClaudeID, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AgentAccountsState, AccountsForKeepsTheStoredOrder) {
    AgentAccountsState state = validState();
    AgentAccount later = state.accounts[0];
    later.id = Uuid::random();
    later.name = "Later";
    state.accounts.insert(state.accounts.begin(), later);
    const auto claude = state.accountsFor(AgentAccountKind::claude);
    ASSERT_EQ(claude.size(), 2u);
    EXPECT_EQ(claude[0].name, "Later");
    EXPECT_EQ(claude[1].name, "Work");
}

} // namespace
} // namespace kelvra
