#include "AgentAccounts/AgentAccountProvisioner.h"

#include "core/StoreJson.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Outcome = AgentAccountProvisioner::Outcome;

constexpr auto kClaudeFolders = {"skills",  "commands",     "agents", "plugins", "output-styles",
                                 "projects", "file-history", "tasks",  "plans"};
constexpr auto kClaudeFiles = {"settings.json", "CLAUDE.md", "keybindings.json", "history.jsonl"};

// A temporary home and data directory; the Claude Code account lies in the accounts root.
class ProvisionerTest : public ::testing::Test {
protected:
    AgentAccount accountOf(AgentAccountKind kind, const fs::path& directory) const {
        return {Uuid::random(), kind, "Work", directory.string(), IsoDate::fromUnixSeconds(1700000000)};
    }

    void write(const fs::path& file, const std::string& content) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    Json readJson(const fs::path& file) const { return Json::parse(test::readFile(file)); }

    test::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path claudeHome = home / ".claude";
    fs::path root = dir.path() / "data" / "agent-accounts";
    AgentAccountProvisioner provisioner{home, root};
    AgentAccount claude = accountOf(AgentAccountKind::claude, root / "claude" / "0a1b2c3d");
    fs::path folder = claude.directory;
};

enum class AtTarget { nothing, ourLink, linkElsewhere, danglingLink, emptyFolder, nonEmptyFolder, plainFile };

struct LinkCase {
    const char* name;
    const char* entry; // a shared folder ends in "/"
    AtTarget atTarget;
    Outcome outcome;
};

class LinkOutcome : public ProvisionerTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkOutcome, DependsOnWhatStandsAtTheTarget) {
    const std::string entry = GetParam().entry;
    const bool isFolder = entry.ends_with('/');
    const std::string name = isFolder ? entry.substr(0, entry.size() - 1) : entry;
    const fs::path source = claudeHome / name;
    const fs::path target = folder / name;
    if (isFolder)
        fs::create_directories(source / "inside");
    else
        write(source, "shared");
    fs::create_directories(folder);
    write(dir.path() / "elsewhere" / "file", "other");

    switch (GetParam().atTarget) {
    case AtTarget::nothing: break;
    case AtTarget::ourLink: fs::create_symlink(source, target); break;
    case AtTarget::linkElsewhere: fs::create_symlink(dir.path() / "elsewhere", target); break;
    case AtTarget::danglingLink: fs::create_symlink(dir.path() / "gone", target); break;
    case AtTarget::emptyFolder: fs::create_directory(target); break;
    case AtTarget::nonEmptyFolder: write(target / "mine", "mine"); break;
    case AtTarget::plainFile: write(target, "mine"); break;
    }

    const auto outcomes = provisioner.prepare(claude);
    EXPECT_EQ(outcomes.at(entry), GetParam().outcome);
    if (GetParam().outcome == Outcome::userOwned) {
        // Whatever stood there is as it was.
        switch (GetParam().atTarget) {
        case AtTarget::linkElsewhere: EXPECT_EQ(fs::read_symlink(target), dir.path() / "elsewhere"); break;
        case AtTarget::emptyFolder: EXPECT_TRUE(fs::is_directory(fs::symlink_status(target))); break;
        case AtTarget::nonEmptyFolder: EXPECT_EQ(test::readFile(target / "mine"), "mine"); break;
        case AtTarget::plainFile: EXPECT_EQ(test::readFile(target), "mine"); break;
        default: ADD_FAILURE() << "no user-owned case";
        }
    } else {
        ASSERT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(fs::read_symlink(target), source);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LinkOutcome,
    ::testing::Values(LinkCase{"FolderNothing", "skills/", AtTarget::nothing, Outcome::linked},
                      LinkCase{"FolderOurLink", "skills/", AtTarget::ourLink, Outcome::unchanged},
                      LinkCase{"FolderLinkElsewhere", "skills/", AtTarget::linkElsewhere, Outcome::userOwned},
                      LinkCase{"FolderDanglingLink", "skills/", AtTarget::danglingLink, Outcome::linked},
                      LinkCase{"FolderEmptyFolder", "skills/", AtTarget::emptyFolder, Outcome::linked},
                      LinkCase{"FolderNonEmptyFolder", "skills/", AtTarget::nonEmptyFolder, Outcome::userOwned},
                      LinkCase{"FolderPlainFile", "skills/", AtTarget::plainFile, Outcome::userOwned},
                      LinkCase{"FileNothing", "CLAUDE.md", AtTarget::nothing, Outcome::linked},
                      LinkCase{"FileOurLink", "CLAUDE.md", AtTarget::ourLink, Outcome::unchanged},
                      LinkCase{"FileLinkElsewhere", "CLAUDE.md", AtTarget::linkElsewhere, Outcome::userOwned},
                      LinkCase{"FileDanglingLink", "CLAUDE.md", AtTarget::danglingLink, Outcome::linked},
                      LinkCase{"FileEmptyFolderIsNotClaimed", "CLAUDE.md", AtTarget::emptyFolder, Outcome::userOwned},
                      LinkCase{"FileNonEmptyFolder", "CLAUDE.md", AtTarget::nonEmptyFolder, Outcome::userOwned},
                      LinkCase{"FilePlainFile", "CLAUDE.md", AtTarget::plainFile, Outcome::userOwned}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProvisionerTest, WithoutAClaudeFolderEveryEntryIsAbsent) {
    const auto outcomes = provisioner.prepare(claude);
    EXPECT_EQ(outcomes.size(), kClaudeFolders.size() + kClaudeFiles.size());
    for (const auto& [entry, outcome] : outcomes)
        EXPECT_EQ(outcome, Outcome::absent) << entry;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(claudeHome));
}

TEST_F(ProvisionerTest, MissingSharedFoldersAreCreatedAndMissingFilesAreNot) {
    write(claudeHome / "commands", "a file where a folder belongs");
    write(claudeHome / "settings.json", "{}");
    fs::create_directories(claudeHome / "CLAUDE.md"); // a folder where a file belongs

    const auto outcomes = provisioner.prepare(claude);
    EXPECT_EQ(outcomes.at("skills/"), Outcome::linked);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(claudeHome / "skills")));
    EXPECT_EQ(outcomes.at("commands/"), Outcome::absent);
    EXPECT_EQ(outcomes.at("settings.json"), Outcome::linked);
    EXPECT_EQ(outcomes.at("CLAUDE.md"), Outcome::absent);
    EXPECT_EQ(outcomes.at("keybindings.json"), Outcome::absent);
    EXPECT_FALSE(fs::exists(claudeHome / "keybindings.json"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "commands")));
}

// What ~/.claude holds, entry by entry: its kind, and a file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "folder" : "file:" + test::readFile(entry.path());
    return entries;
}

TEST_F(ProvisionerTest, SecondPrepareIsUnchangedAndOnlySharedFoldersAreWrittenInTheUsersFolder) {
    fs::create_directories(claudeHome / "skills" / "mine");
    for (const char* file : kClaudeFiles)
        write(claudeHome / file, std::string("user ") + file);
    write(home / ".claude.json", R"({"theme": "dark"})");
    auto before = snapshot(claudeHome);

    const auto first = provisioner.prepare(claude);
    for (const auto& [entry, outcome] : first)
        EXPECT_EQ(outcome, Outcome::linked) << entry;
    write(folder / ".claude.json", R"({"userID": "u"})"); // the agent's first run
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::merged);
    const auto second = provisioner.prepare(claude);
    for (const auto& [entry, outcome] : second)
        EXPECT_EQ(outcome, Outcome::unchanged) << entry;

    for (const char* name : kClaudeFolders)
        before.try_emplace(name, "folder");
    EXPECT_EQ(snapshot(claudeHome), before);
    EXPECT_EQ(test::readFile(home / ".claude.json"), R"({"theme": "dark"})");
    EXPECT_EQ(test::modeOf(folder), 0700u);
    EXPECT_EQ(test::modeOf(folder.parent_path()), 0700u);
}

TEST_F(ProvisionerTest, CodexAccountLinksItsOwnEntries) {
    const AgentAccount codex = accountOf(AgentAccountKind::codex, root / "codex" / "c0dec");
    fs::create_directories(home / ".codex");
    write(home / ".codex" / "config.toml", "model = \"x\"");
    const auto outcomes = provisioner.prepare(codex);
    EXPECT_EQ(outcomes.size(), 9u);
    EXPECT_EQ(outcomes.at("archived_sessions/"), Outcome::linked);
    EXPECT_EQ(outcomes.at("config.toml"), Outcome::linked);
    EXPECT_EQ(outcomes.at("AGENTS.md"), Outcome::absent);
    EXPECT_EQ(test::readFile(fs::path(codex.directory) / "config.toml"), "model = \"x\"");
    EXPECT_EQ(test::modeOf(codex.directory), 0700u);
}

struct RootCase {
    const char* name;
    const char* relative; // to the data directory that holds the accounts root
    bool inside;
};

class InsideRoot : public ProvisionerTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(InsideRoot, OnlyStrictlyInsideTheAccountsRoot) {
    const fs::path path = root.parent_path() / GetParam().relative;
    if (GetParam().inside) {
        EXPECT_NO_THROW(provisioner.requireInsideRoot(path));
        return;
    }
    EXPECT_THROW(provisioner.requireInsideRoot(path), AgentAccountProvisioner::OutsideAccountsRoot);
    const AgentAccount account = accountOf(AgentAccountKind::claude, path);
    write(home / ".claude" / "CLAUDE.md", "x");
    const auto entriesBefore = snapshot(dir.path());
    EXPECT_THROW(provisioner.prepare(account), AgentAccountProvisioner::OutsideAccountsRoot);
    EXPECT_THROW(provisioner.mergeSharedState(account), AgentAccountProvisioner::OutsideAccountsRoot);
    EXPECT_EQ(snapshot(dir.path()), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InsideRoot,
    ::testing::Values(RootCase{"TheRootItself", "agent-accounts", false},
                      RootCase{"TheRootWithTrailingSlash", "agent-accounts/", false},
                      RootCase{"TheRootThroughDotDot", "agent-accounts/claude/..", false},
                      RootCase{"ItsParent", ".", false}, RootCase{"Outside", "../elsewhere/claude/x", false},
                      RootCase{"SiblingWithCommonPrefix", "agent-accounts-old/claude/x", false},
                      RootCase{"EscapingThroughDotDot", "agent-accounts/claude/../../x", false},
                      RootCase{"Inside", "agent-accounts/claude/x", true},
                      RootCase{"DirectlyInside", "agent-accounts/x", true},
                      RootCase{"InsideWithTrailingSlash", "agent-accounts/claude/x/", true}),
    [](const auto& row) { return std::string(row.param.name); });

// The merge on real files, one step after another, as successive provisioning runs see them.
TEST_F(ProvisionerTest, MergeFollowsTheUserUntilTheAccountChangesAKey) {
    const fs::path userFile = home / ".claude.json";
    const fs::path accountFile = folder / ".claude.json";
    const fs::path ledgerFile = folder / ".kelvra-account.json";
    fs::create_directories(folder);
    const Json servers = Json::parse(R"({"files": {"command": "/usr/bin/mcp-files", "args": ["--root", "/w"]}})");
    Json user = {{"mcpServers", servers}, {"theme", "dark"}, {"projects", {{"/w", {{"history", {1, 2}}}}}}};
    write(userFile, user.dump());

    // No account file yet: nothing is created.
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::absent);
    EXPECT_FALSE(fs::exists(accountFile));
    EXPECT_FALSE(fs::exists(ledgerFile));

    // First merge: both keys and the flag; the rest of the user's file stays out.
    write(accountFile, R"({"userID": "u1", "hasCompletedOnboarding": "yes"})");
    fs::permissions(accountFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::merged);
    EXPECT_EQ(readJson(accountFile), (Json{{"userID", "u1"}, {"mcpServers", servers}, {"theme", "dark"},
                                            {"hasCompletedOnboarding", true}}));
    EXPECT_EQ(test::readFile(accountFile).find("\\/"), std::string::npos) << "slashes are not escaped";
    EXPECT_EQ(test::modeOf(accountFile), 0640u) << "the agent's file keeps its mode";
    EXPECT_EQ(readJson(ledgerFile), (Json{{"version", 1}, {"keys", {{"mcpServers", servers.dump()}, {"theme", "\"dark\""}}}}));
    EXPECT_EQ(test::modeOf(ledgerFile), 0600u);

    // The user changes a shared key: the account still holds the old copy, so it follows.
    user["theme"] = "light";
    write(userFile, user.dump());
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::merged);
    EXPECT_EQ(readJson(accountFile)["theme"], "light");

    // The account changes it: later changes of the user's value no longer reach it.
    Json account = readJson(accountFile);
    account["theme"] = "solarized";
    write(accountFile, account.dump());
    user["theme"] = "dark";
    write(userFile, user.dump());
    const std::string accountBytes = test::readFile(accountFile);
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::unchanged);
    EXPECT_EQ(test::readFile(accountFile), accountBytes);

    // The onboarding flag alone makes a write.
    account["hasCompletedOnboarding"] = false;
    write(accountFile, account.dump());
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::merged);
    account["hasCompletedOnboarding"] = true;
    EXPECT_EQ(readJson(accountFile), account);

    // Nothing to change still records what was found equal.
    fs::remove(ledgerFile);
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::unchanged);
    EXPECT_EQ(readJson(ledgerFile), (Json{{"version", 1}, {"keys", {{"mcpServers", servers.dump()}}}}));
}

TEST_F(ProvisionerTest, MergeOfACodexAccountTouchesNothing) {
    const AgentAccount codex = accountOf(AgentAccountKind::codex, root / "codex" / "c0dec");
    write(home / ".claude.json", R"({"theme": "dark"})");
    EXPECT_EQ(provisioner.mergeSharedState(codex), Outcome::absent);
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(ProvisionerTest, AccountFileThatIsNoObjectIsAbsent) {
    write(home / ".claude.json", R"({"theme": "dark"})");
    write(folder / ".claude.json", "[1]");
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::absent);
    EXPECT_EQ(test::readFile(folder / ".claude.json"), "[1]");
    EXPECT_FALSE(fs::exists(folder / ".kelvra-account.json"));
}

// A second writer (the agent) rewrites the file between the two signature reads: it wins.
TEST_F(ProvisionerTest, ConcurrentRewriteDefersTheMergeAndWritesNothing) {
    write(home / ".claude.json", R"({"theme": "dark"})");
    write(folder / ".claude.json", R"({"userID": "u1"})");
    const std::string agentBytes = R"({"userID": "u1", "numStartups": 2})";
    provisioner.beforeSecondSignature = [&] { write(folder / ".claude.json", agentBytes); };

    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::deferred);
    EXPECT_EQ(test::readFile(folder / ".claude.json"), agentBytes);
    EXPECT_FALSE(fs::exists(folder / ".kelvra-account.json"));

    provisioner.beforeSecondSignature = nullptr;
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::merged);
    EXPECT_EQ(readJson(folder / ".claude.json"),
              (Json{{"userID", "u1"}, {"numStartups", 2}, {"theme", "dark"}, {"hasCompletedOnboarding", true}}));
}

} // namespace
} // namespace kelvra

namespace kelvra {
namespace {

struct UserStateCase {
    const char* name;
    const char* userState; // null: no file
};

class UnusableUserState : public ProvisionerTest, public ::testing::WithParamInterface<UserStateCase> {};

TEST_P(UnusableUserState, CountsAsAnEmptyObject) {
    if (GetParam().userState)
        write(home / ".claude.json", GetParam().userState);
    write(folder / ".claude.json", R"({"theme": "mine"})");
    EXPECT_EQ(provisioner.mergeSharedState(claude), Outcome::merged);
    EXPECT_EQ(readJson(folder / ".claude.json"), (Json{{"theme", "mine"}, {"hasCompletedOnboarding", true}}));
    EXPECT_EQ(readJson(folder / ".kelvra-account.json"), (Json{{"version", 1}, {"keys", Json::object()}}));
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableUserState,
                         ::testing::Values(UserStateCase{"Missing", nullptr}, UserStateCase{"NotJson", "{\"theme\": "},
                                           UserStateCase{"Array", R"([{"theme": "dark"}])"},
                                           UserStateCase{"TrailingGarbage", R"({"theme": "dark"} x)"},
                                           UserStateCase{"SharedKeysOnlyNested", R"({"a": {"theme": "dark"}})"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
