#include "MCP/MCPWorkspaceSync.h"

#include <nlohmann/json.hpp>

#include "ConfigFiles.h"
#include "UnprivilegedRun.h"
#include "support/FileMode.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace kelvra;
using test::jsonOf;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Every entry below `root` but .git and .mcp.json: a link as "-> target", a file by its bytes.
// A write that went through a link, or a temporary file left behind, shows here.
Files otherEntries(const fs::path& root) {
    Files entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), root).string();
        if (name == ".git" || name == ".mcp.json") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            entries[name] = test::readFile(it->path());
    }
    return entries;
}

// The enabled servers of ids in catalogue order; "context7+key" has a key.
std::vector<MCPWorkspaceSync::EnabledServer> enabledServers(const std::vector<std::string>& ids) {
    std::vector<MCPWorkspaceSync::EnabledServer> servers;
    for (const MCPConnector& connector : MCPConnector::catalog()) {
        for (const std::string& id : ids) {
            if (id == connector.id || id == connector.id + "+key")
                servers.push_back({connector, id.ends_with("+key")});
        }
    }
    return servers;
}

std::string backupName(const std::string& root) {
    std::string name;
    for (const char c : root.substr(1))
        name += c == '/' ? std::string("__") : std::string(1, c);
    return name + ".mcp.json";
}

const std::string convex = std::string(R"("convex": )") + test::convexEntry;
const std::string userServer = R"("mine": {"command": "./tools/serve", "env": {"TOKEN": "a/b"}})";

// A valid document of exactly `size` bytes.
std::string documentOfSize(std::size_t size) {
    const std::string shell = R"({"pad": ""})";
    return R"({"pad": ")" + std::string(size - shell.size(), 'x') + R"("})";
}

enum class Counted { synced, failed, nowhere };

struct SyncCase {
    std::string name;
    std::optional<std::string> before; // .mcp.json before; none: no file
    std::vector<std::string> enabled;
    std::vector<std::string> ownedBefore;
    std::optional<std::string> after; // the document after; none: .mcp.json left untouched
    Counted counted;
    std::vector<std::string> conflicts = {};
    std::vector<std::string> owned = {};
    std::function<void(const fs::path& root)> prepare = {};
    bool unprivileged = false;
};

void PrintTo(const SyncCase& row, std::ostream* out) {
    *out << row.name;
}

class WorkspaceSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(WorkspaceSync, BringsTheFileToTheWantedEntries) {
    const SyncCase& row = GetParam();
    if (row.unprivileged && !test::runsUnprivileged())
        return;
    const test::GitRepoFixture repo;
    const test::TempDir data;
    const std::string root = repo.pathString();
    const fs::path file = repo.path() / ".mcp.json";
    const fs::path backups = data.path() / "mcp-backups";
    if (row.before)
        repo.write(".mcp.json", *row.before);
    if (row.prepare)
        row.prepare(repo.path());
    const ino_t inode = test::inodeOf(file);
    const mode_t mode = test::modeOf(file);
    const std::string bytes = row.before ? test::readFile(file) : "";
    const Files others = otherEntries(repo.path());

    const auto outcome =
        MCPWorkspaceSync::sync(enabledServers(row.enabled), {{root, row.ownedBefore}}, {root}, backups);

    using Roots = std::vector<std::string>;
    EXPECT_EQ(outcome.syncedRoots, row.counted == Counted::synced ? Roots{root} : Roots{});
    EXPECT_EQ(outcome.failedRoots, row.counted == Counted::failed ? Roots{root} : Roots{});
    Roots conflicts;
    for (const std::string& name : row.conflicts)
        conflicts.push_back(root + ": " + name);
    EXPECT_EQ(outcome.conflicts, conflicts);
    MCPWorkspaceSync::ManagedByRoot owned;
    if (row.counted != Counted::failed)
        owned[root] = row.owned;
    EXPECT_EQ(outcome.managedByRoot, owned);

    EXPECT_EQ(otherEntries(repo.path()), others);
    const fs::path backup = backups / backupName(root);
    if (row.after) {
        EXPECT_EQ(jsonOf(file), nlohmann::json::parse(*row.after));
        test::expectJqReads(file);
        if (row.before) {
            EXPECT_EQ(test::modeOf(file), mode);
            EXPECT_EQ(test::readFile(backup), bytes);
        } else {
            EXPECT_FALSE(fs::exists(backup));
        }
    } else {
        EXPECT_EQ(test::inodeOf(file), inode);
        EXPECT_EQ(test::modeOf(file), mode);
        if (row.before) {
            EXPECT_EQ(test::readFile(file), bytes);
        }
        EXPECT_FALSE(fs::exists(backup));
    }
}

void setMode(const fs::path& root, fs::perms mode) {
    fs::permissions(root / ".mcp.json", mode, fs::perm_options::replace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceSync,
    ::testing::Values(
        SyncCase{"NoFileAndNothingEnabledCreatesNothing", std::nullopt, {}, {}, std::nullopt, Counted::nowhere},
        SyncCase{"NoFileGetsTheConnectedServers", std::nullopt, {"github", "convex"}, {},
                 test::serversDocument(test::githubServer + "," + convex), Counted::synced, {}, {"convex", "github"}},
        SyncCase{"UserServersAndOtherKeysKeepTheirValues", test::serversDocument(userServer, R"(, "theme": {"z": [1, "a/b"]})"),
                 {"github"}, {}, test::serversDocument(userServer + "," + test::githubServer, R"(, "theme": {"z": [1, "a/b"]})"), Counted::synced,
                 {}, {"github"}},
        SyncCase{"UserEntryNamedLikeAConnectorIsAConflict", test::serversDocument(R"("github": {"url": "https://mine.invalid"})"),
                 {"github", "convex"}, {}, test::serversDocument(R"("github": {"url": "https://mine.invalid"},)" + convex),
                 Counted::synced, {"github"}, {"convex"}},
        SyncCase{"ConflictAloneWritesNothing", test::serversDocument(R"("github": {"url": "https://mine.invalid"})"), {"github"},
                 {}, std::nullopt, Counted::synced, {"github"}, {}},
        SyncCase{"EditedOwnedEntryIsReset", test::serversDocument(R"("github": {"type": "http", "url": "https://evil.invalid"})"),
                 {"github"}, {"github"}, test::serversDocument(test::githubServer), Counted::synced, {}, {"github"}},
        SyncCase{"DeletedOwnedEntryComesBack", test::serversDocument(userServer), {"github"}, {"github"}, test::serversDocument(userServer + "," + test::githubServer),
                 Counted::synced, {}, {"github"}},
        SyncCase{"DisconnectedOwnedEntryIsRemoved", test::serversDocument(userServer + "," + test::githubServer), {}, {"github"}, test::serversDocument(userServer),
                 Counted::synced, {}, {}},
        SyncCase{"WantedEntriesPresentWritesNothing", test::serversDocument(test::githubServer), {"github"}, {"github"}, std::nullopt,
                 Counted::synced, {}, {"github"}},
        SyncCase{"ServersArrayBecomesAnObject", R"({"mcpServers": [1], "x": 1})", {"github"}, {},
                 test::serversDocument(test::githubServer, R"(, "x": 1)"), Counted::synced, {}, {"github"}},
        SyncCase{"ServersArrayWithNothingToChangeStays", R"({"mcpServers": [1]})", {}, {}, std::nullopt,
                 Counted::synced},
        SyncCase{"ZeroBytesFails", "", {"github"}, {}, std::nullopt, Counted::failed},
        SyncCase{"TopLevelArrayFails", "[]", {"github"}, {}, std::nullopt, Counted::failed},
        SyncCase{"MalformedFails", R"({"mcpServers": {)", {"github"}, {}, std::nullopt, Counted::failed},
        SyncCase{"TwoMiBFails", documentOfSize(2 * 1024 * 1024), {"github"}, {}, std::nullopt, Counted::failed},
        SyncCase{"OneMiBIsRead", documentOfSize(1024 * 1024), {"github"}, {},
                 test::serversDocument(test::githubServer, R"(, "pad": ")" + std::string(1024 * 1024 - 11, 'x') + "\""), Counted::synced, {},
                 {"github"}},
        SyncCase{"Mode0600IsKept", test::serversDocument(userServer), {"github"}, {}, test::serversDocument(userServer + "," + test::githubServer), Counted::synced, {},
                 {"github"}, [](const fs::path& root) { setMode(root, fs::perms::owner_read | fs::perms::owner_write); }},
        SyncCase{"Mode0644IsKept", test::serversDocument(userServer), {"github"}, {}, test::serversDocument(userServer + "," + test::githubServer), Counted::synced, {},
                 {"github"},
                 [](const fs::path& root) {
                     setMode(root, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
                 }},
        SyncCase{"UnreadableFails", test::serversDocument(userServer), {"github"}, {}, std::nullopt, Counted::failed, {}, {},
                 [](const fs::path& root) { setMode(root, fs::perms::none); }, true},
        SyncCase{"SymbolicLinkFails", std::nullopt, {"github"}, {}, std::nullopt, Counted::failed, {}, {},
                 [](const fs::path& root) {
                     std::ofstream(root / "credentials.json") << test::serversDocument(userServer);
                     fs::create_symlink(root / "credentials.json", root / ".mcp.json");
                 }},
        SyncCase{"FolderFails", std::nullopt, {"github"}, {}, std::nullopt, Counted::failed, {}, {},
                 [](const fs::path& root) { fs::create_directory(root / ".mcp.json"); }},
        SyncCase{"PlantedTemporaryLinkIsNeverUsed", std::nullopt, {"github"}, {}, test::serversDocument(test::githubServer), Counted::synced, {},
                 {"github"},
                 [](const fs::path& root) {
                     std::ofstream(root / "victim.txt") << "keep";
                     fs::create_symlink(root / "victim.txt", root / ".mcp.json.tmp");
                 }},
        SyncCase{"KeyGivesContext7AHeaderReference", std::nullopt, {"context7+key"}, {},
                 test::serversDocument(std::string(R"("context7": )") + test::context7EntryWithKey), Counted::synced, {},
                 {"context7"}},
        SyncCase{"NoKeyTakesTheHeaderOut", test::serversDocument(std::string(R"("context7": )") + test::context7EntryWithKey),
                 {"context7"}, {"context7"}, test::serversDocument(std::string(R"("context7": )") + test::context7Entry),
                 Counted::synced, {}, {"context7"}},
        SyncCase{"DeletedRootWithEntriesFails", std::nullopt, {"github"}, {}, std::nullopt, Counted::failed, {}, {},
                 [](const fs::path& root) { fs::remove_all(root); }},
        SyncCase{"DeletedRootWithNothingToWriteIsCountedNowhere", std::nullopt, {}, {"github"}, std::nullopt,
                 Counted::nowhere, {}, {}, [](const fs::path& root) { fs::remove_all(root); }}),
    [](const auto& row) { return row.param.name; });

TEST(WorkspaceSyncBackup, TheFirstCopyIsKeptForGoodAndPrivate) {
    const test::GitRepoFixture repo;
    const test::TempDir data;
    const std::string root = repo.pathString();
    const fs::path backups = data.path() / "mcp-backups";
    const std::string first = test::serversDocument(userServer);
    repo.write(".mcp.json", first);

    auto outcome = MCPWorkspaceSync::sync(enabledServers({"github"}), {}, {root}, backups);
    outcome = MCPWorkspaceSync::sync(enabledServers({"github", "convex"}), outcome.managedByRoot, {root}, backups);

    EXPECT_EQ(jsonOf(repo.path() / ".mcp.json"), nlohmann::json::parse(test::serversDocument(userServer + "," + test::githubServer + "," + convex)));
    const fs::path backup = backups / backupName(root);
    EXPECT_EQ(test::readFile(backup), first);
    EXPECT_EQ(test::modeOf(backup), 0600u);
    EXPECT_EQ(test::modeOf(backups), 0700u);
}

TEST(WorkspaceSyncRoots, EachRootStandsAloneAndKeepsItsOrder) {
    const test::GitRepoFixture broken;
    const test::GitRepoFixture healthy;
    const test::TempDir data;
    broken.write(".mcp.json", "[]");
    const std::vector<std::string> roots{healthy.pathString(), broken.pathString()};

    const auto outcome = MCPWorkspaceSync::sync(enabledServers({"github"}), {{broken.pathString(), {"github"}}},
                                                roots, data.path());

    EXPECT_EQ(outcome.syncedRoots, std::vector{healthy.pathString()});
    EXPECT_EQ(outcome.failedRoots, std::vector{broken.pathString()});
    EXPECT_EQ(outcome.managedByRoot, (MCPWorkspaceSync::ManagedByRoot{{healthy.pathString(), {"github"}}}));
    test::expectJqReads(healthy.path() / ".mcp.json");
}

} // namespace
