#include "SlashCommands/SlashCommandStore.h"

#include "MCP/MCPWorkspaceSync.h"
#include "Workspaces/RowName.h"
#include "support/FileMode.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <string>

using namespace kelvra;
namespace fs = std::filesystem;
using Outcome = AgentCommandExporter::Outcome;

namespace {

// A home with all four agents' folders and three user commands; a repository that shadows one
// of them and has a sub-folder; a linked worktree of it with a command of its own; a folder in
// no repository.
class SlashStore : public testing::Test {
protected:
    void SetUp() override {
        for (const char* marker : {".codex", ".factory", ".gemini", ".config/opencode"})
            fs::create_directories(m_home.path() / marker);
        m_home.write(".claude/commands/deploy.md", "User deploy");
        m_home.write(".claude/commands/review.md", "User review $ARGUMENTS");
        m_home.write(".claude/commands/rename.md", "User rename");
        m_repo.commitFile("src/main.cpp", "int main() {}\n", "first");
        m_repo.write(".claude/commands/deploy.md", "---\ndescription: Ship it\n---\nProject deploy");
        m_repo.write(".claude/commands/release.md", "Project release");
        m_repo.git({"worktree", "add", "-q", m_worktree.string(), "-b", "side"});
        fs::create_directories(m_worktree / ".claude/commands");
        std::ofstream(m_worktree / ".claude/commands/wt-only.md") << "Worktree command";
        m_repoRoot = *MCPWorkspaceSync::repositoryRoot(m_repo.pathString());
        m_worktreeRoot = *MCPWorkspaceSync::repositoryRoot(m_worktree.string());
    }

    void refreshAndWait(std::vector<std::string> roots, bool importEnabled = true, bool exportEnabled = true) {
        m_store.refresh(std::move(roots), importEnabled, exportEnabled);
        ASSERT_TRUE(test::waitUntil([&] { return !m_store.isRefreshing(); }));
    }

    std::vector<std::string> labels(const std::vector<SlashCommand>& commands) const {
        std::vector<std::string> result;
        for (const SlashCommand& command : commands)
            result.push_back(command.name + (command.scope == SlashCommandScope::user ? "@user" : "@project"));
        return result;
    }

    test::TempDir m_home;
    test::ScopedEnv m_homeVariable{"HOME", m_home.path().c_str()};
    test::ScopedEnv m_claudeConfig{"CLAUDE_CONFIG_DIR", nullptr};
    test::GitRepoFixture m_repo;
    test::TempDir m_outside;
    fs::path m_worktree = m_outside.path() / "worktree";
    test::TempDir m_data;
    fs::path m_manifestPath = m_data.path() / "slash_command_exports.json";
    SlashCommandStore m_store{m_manifestPath};
    std::string m_repoRoot;
    std::string m_worktreeRoot;
};

TEST_F(SlashStore, RefreshImportsSortsAndExports) {
    int changes = 0;
    QObject::connect(&m_store, &SlashCommandStore::commandsChanged, [&] { ++changes; });

    refreshAndWait({m_worktreeRoot, m_repoRoot});

    std::vector<std::string> expected{"deploy@project", "release@project", "wt-only@project", "deploy@user",
                                      "rename@user", "review@user"};
    if (m_worktreeRoot < m_repoRoot)
        std::rotate(expected.begin(), expected.begin() + 2, expected.begin() + 3);
    EXPECT_EQ(labels(m_store.commands()), expected);
    EXPECT_EQ(m_store.lastRefreshSummary(), "6 commands \xC2\xB7 synced to Codex, Droid, Gemini, OpenCode");
    EXPECT_EQ(test::readFile(m_home.path() / ".codex/prompts/review.md"), "User review $ARGUMENTS\n");
    EXPECT_EQ(test::readFile(m_repo.path() / ".opencode/command/deploy.md"), "Project deploy\n");
    EXPECT_EQ(OwnershipManifest::load(m_manifestPath), m_store.manifest());
    EXPECT_EQ(m_store.manifest().files.size(), 3u * 4 + 3u * 3);
    EXPECT_EQ(test::modeOf(m_manifestPath), mode_t(0600));

    refreshAndWait({m_worktreeRoot, m_repoRoot});
    EXPECT_EQ(changes, 1);
}

TEST_F(SlashStore, UnchangedRefreshWritesNothing) {
    refreshAndWait({m_repoRoot});
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::vector<fs::path> written{m_manifestPath};
    for (const auto& [path, hash] : m_store.manifest().files)
        written.emplace_back(path);
    for (const fs::path& file : written)
        fs::last_write_time(file, old);

    refreshAndWait({m_repoRoot});

    for (const fs::path& file : written)
        EXPECT_EQ(fs::last_write_time(file), old) << file;
    EXPECT_EQ(m_store.lastRefreshSummary(), "5 commands \xC2\xB7 synced to Codex, Droid, Gemini, OpenCode");
}

TEST_F(SlashStore, ImportingOffRemovesWhatWasExported) {
    refreshAndWait({m_repoRoot});
    const fs::path exported = m_home.path() / ".gemini/commands/review.toml";
    ASSERT_TRUE(fs::exists(exported));

    refreshAndWait({m_repoRoot}, false, true);

    EXPECT_TRUE(m_store.commands().empty());
    EXPECT_FALSE(fs::exists(exported));
    EXPECT_FALSE(fs::exists(m_repo.path() / ".factory/commands/deploy.md"));
    EXPECT_TRUE(m_store.manifest().files.empty());
    EXPECT_TRUE(OwnershipManifest::load(m_manifestPath).files.empty());
    EXPECT_EQ(m_store.lastRefreshSummary(), "0 commands");
}

TEST_F(SlashStore, NothingToDoRunsNoSync) {
    refreshAndWait({m_repoRoot}, false, false);
    EXPECT_EQ(m_store.lastRefreshSummary(), "0 commands");
    EXPECT_FALSE(fs::exists(m_manifestPath));
    EXPECT_FALSE(fs::exists(m_home.path() / ".codex/prompts"));
}

TEST_F(SlashStore, ForeignFilesAreKeptAndCounted) {
    m_home.write(".codex/prompts/review.md", "My own prompt\n");
    refreshAndWait({});
    EXPECT_EQ(test::readFile(m_home.path() / ".codex/prompts/review.md"), "My own prompt\n");
    EXPECT_EQ(m_store.lastRefreshSummary(),
              "3 commands \xC2\xB7 synced to Codex, Droid, Gemini, OpenCode \xC2\xB7 1 existing file kept");
}

TEST_F(SlashStore, ClaudeConfigDirNamesTheUserFolder) {
    m_outside.write("config/commands/custom.md", "Custom");
    test::ScopedEnv config("CLAUDE_CONFIG_DIR", (m_outside.path() / "config").c_str());
    refreshAndWait({}, true, false);
    EXPECT_EQ(labels(m_store.commands()), std::vector<std::string>{"custom@user"});
    EXPECT_EQ(m_store.lastRefreshSummary(), "1 command");
}

TEST_F(SlashStore, RequestsDuringAScanCollapseIntoOneWithTheLastArguments) {
    int finished = 0;
    QObject::connect(&m_store, &SlashCommandStore::lastRefreshSummaryChanged, [&] { ++finished; });

    // The first scan cannot finish before the event loop runs again: the next three all wait.
    m_store.refresh({m_repoRoot}, true, true);
    m_store.refresh({m_worktreeRoot}, true, true);
    m_store.refresh({m_repoRoot, m_worktreeRoot}, true, true);
    m_store.refresh({m_worktreeRoot}, true, false);
    ASSERT_TRUE(test::waitUntil([&] { return !m_store.isRefreshing(); }));

    EXPECT_EQ(finished, 2);
    EXPECT_EQ(labels(m_store.commands()),
              (std::vector<std::string>{"wt-only@project", "deploy@user", "rename@user", "review@user"}));
    // The last request exported nothing: the first scan's files went again, but for those of a
    // repository that request no longer named, which stay recorded and untouched.
    EXPECT_EQ(m_store.lastRefreshSummary(), "4 commands \xC2\xB7 synced to Codex, Droid, Gemini, OpenCode");
    EXPECT_EQ(m_store.manifest().files.size(), 2u * 3);
    for (const auto& [path, hash] : m_store.manifest().files)
        EXPECT_TRUE(path.starts_with(m_repoRoot + "/")) << path;
    EXPECT_FALSE(fs::exists(m_home.path() / ".codex/prompts/review.md"));
}

TEST_F(SlashStore, SuggestionsAndResolutionFollowTheWorkingDirectory) {
    refreshAndWait({m_repoRoot, m_worktreeRoot}, true, false);
    const std::string repo = m_repoRoot;
    const std::string sub = m_repoRoot + "/src";
    const std::string worktreeSub = m_worktreeRoot + "/.claude";
    const std::string outside = m_outside.path().string();
    struct Row {
        std::string name;
        std::string directory;
        std::string input;
        std::vector<std::string> suggested;
    };
    const Row rows[] = {
        {"SlashAloneInRepository", repo, "/", {"deploy@project", "release@project", "rename@user", "review@user"}},
        {"SlashAloneInSubFolder", sub, "/", {"deploy@project", "release@project", "rename@user", "review@user"}},
        {"SlashAloneInWorktree", worktreeSub, "/", {"wt-only@project", "deploy@user", "rename@user", "review@user"}},
        {"SlashAloneOutside", outside, "/", {"deploy@user", "rename@user", "review@user"}},
        {"FuzzyBestFirst", sub, "/rev", {"review@user"}},
        {"EqualScoresKeepOrder", sub, "/re", {"release@project", "rename@user", "review@user"}},
        {"PastTheName", sub, "/review x", {}},
        {"TrailingSpace", sub, "/review ", {}},
        {"NoSlash", sub, "review", {}},
        {"LineFeed", sub, "/re\nx", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(labels(m_store.suggestions(row.input, row.directory, 6)), row.suggested);
    }
    EXPECT_EQ(labels(m_store.suggestions("/", repo, 2)), (std::vector<std::string>{"deploy@project", "release@project"}));

    struct Resolve {
        std::string name;
        std::string directory;
        std::string command;
        std::optional<std::string> body;
    };
    const Resolve resolutions[] = {
        {"ProjectShadowsUser", sub, "deploy", "Project deploy"},
        {"UserOutsideAnyRepository", outside, "deploy", "User deploy"},
        {"OtherRepositoryHidden", repo, "wt-only", std::nullopt},
        {"WorktreeOwnCommand", worktreeSub, "wt-only", "Worktree command"},
        {"CaseSensitive", sub, "Deploy", std::nullopt},
    };
    for (const Resolve& row : resolutions) {
        SCOPED_TRACE(row.name);
        const auto found = m_store.command(row.command, row.directory);
        EXPECT_EQ(found ? std::optional(found->body) : std::nullopt, row.body);
    }
}

struct SummaryRow {
    std::string name;
    std::size_t count;
    std::optional<Outcome> outcome;
    std::string text;
};

class RefreshSummary : public testing::TestWithParam<SummaryRow> {};

TEST_P(RefreshSummary, NamesCountTargetsKeptAndFailed) {
    EXPECT_EQ(SlashCommandStore::summary(GetParam().count, GetParam().outcome), GetParam().text);
}

Outcome outcome(std::vector<AgentCommandTarget> adopted, int collisions, int edited, int failures) {
    Outcome result;
    result.adoptedTargets = std::move(adopted);
    result.collisions.assign(std::size_t(collisions), "/c");
    result.skippedEdited.assign(std::size_t(edited), "/e");
    result.failures.assign(std::size_t(failures), "/f");
    result.written = {"/w"};
    result.upToDate = 3;
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefreshSummary,
    testing::Values(
        SummaryRow{"One", 1, std::nullopt, "1 command"}, SummaryRow{"None", 0, std::nullopt, "0 commands"},
        SummaryRow{"Everything", 12, outcome({AgentCommandTarget::codex, AgentCommandTarget::gemini}, 1, 1, 1),
                   "12 commands \xC2\xB7 synced to Codex, Gemini \xC2\xB7 2 existing files kept \xC2\xB7 1 failed"},
        SummaryRow{"NoTargetsWithoutCommands", 0, outcome({AgentCommandTarget::codex}, 0, 0, 1),
                   "0 commands \xC2\xB7 1 failed"},
        SummaryRow{"OneKept", 7, outcome({}, 0, 1, 0), "7 commands \xC2\xB7 1 existing file kept"},
        SummaryRow{"NoAdoptedTargets", 5, outcome({}, 0, 0, 0), "5 commands"}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
