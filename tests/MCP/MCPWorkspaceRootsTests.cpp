#include "MCP/MCPWorkspaceSync.h"

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using namespace kelvra;
using kelvra::test::GitRepoFixture;
namespace fs = std::filesystem;

namespace {

// A repository with a sub-folder and a file, a linked worktree beside it, a plain folder, and a
// link to the repository's sub-folder.
class WorkspaceRoots : public ::testing::Test {
protected:
    void SetUp() override {
        m_repo.commitFile("src/main.cpp", "int main() {}\n", "first");
        m_repo.git({"worktree", "add", "-q", m_worktree.string(), "-b", "side"});
        fs::create_directories(m_outside.path() / "plain");
        fs::create_directory_symlink(m_repo.path() / "src", m_outside.path() / "link");
    }

    GitRepoFixture m_repo;
    test::TempDir m_outside;
    fs::path m_worktree = m_outside.path() / "worktree";
};

TEST_F(WorkspaceRoots, EachPathFindsTheNearestFolderHoldingGit) {
    const std::string repo = m_repo.pathString();
    struct Row {
        std::string path;
        std::optional<std::string> root;
    };
    const Row rows[] = {
        {repo + "/src/main.cpp", repo},
        {repo + "/src/", repo},
        {repo, repo},
        {repo + "/src/../src/./main.cpp", repo},
        {m_worktree.string() + "/src", m_worktree.string()},
        {(m_outside.path() / "plain").string(), std::nullopt},
        {repo + "/deleted", std::nullopt},
        // Standardised, not resolved: the walk climbs the link's own path.
        {(m_outside.path() / "link").string(), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MCPWorkspaceSync::repositoryRoot(row.path), row.root) << row.path;
}

// One call walks each folder its paths share once. A nested repository (a submodule, whose .git is
// a file) keeps its own root for the paths below it, whichever paths were walked before.
TEST_F(WorkspaceRoots, PathsSharingFoldersEachKeepTheirNearestRoot) {
    const std::string repo = m_repo.pathString();
    const std::string inner = repo + "/lib/inner";
    fs::create_directories(inner + "/src/deep");
    fs::create_directories(repo + "/lib/other/x");
    std::ofstream(inner + "/.git") << "gitdir: ../../.git/modules/inner\n";
    const std::vector<std::vector<std::string>> calls = {
        {repo + "/lib/other/x", inner + "/src/deep", inner, repo + "/lib", inner + "/src"},
        {inner + "/src/deep", repo + "/lib/other/x"},
        {repo + "/lib", inner + "/src/deep/../../src"},
    };
    for (const auto& paths : calls) {
        std::set<std::string> oneByOne;
        for (const std::string& path : paths)
            oneByOne.insert(MCPWorkspaceSync::repositoryRoot(path).value());
        EXPECT_EQ(oneByOne, (std::set<std::string>{repo, inner})) << paths.front();
        EXPECT_EQ(MCPWorkspaceSync::workspaceRoots(paths), std::vector<std::string>(oneByOne.begin(), oneByOne.end()))
            << paths.front();
    }
}

// Nothing is remembered from one call to the next.
TEST_F(WorkspaceRoots, AFolderThatStoppedBeingARepositoryIsNoLongerARoot) {
    const std::string repo = m_repo.pathString();
    const std::string inner = repo + "/inner";
    fs::create_directories(inner + "/src");
    fs::create_directory(inner + "/.git");
    EXPECT_EQ(MCPWorkspaceSync::workspaceRoots({inner + "/src", repo + "/src"}), (std::vector<std::string>{repo, inner}));
    fs::remove(inner + "/.git");
    EXPECT_EQ(MCPWorkspaceSync::workspaceRoots({inner + "/src", repo + "/src"}), std::vector<std::string>{repo});
}

TEST_F(WorkspaceRoots, WorkspaceRootsAreDistinctSortedAndSkipMissingPaths) {
    const std::string repo = m_repo.pathString();
    const auto roots = MCPWorkspaceSync::workspaceRoots(
        {m_worktree.string(), repo + "/src/main.cpp", repo, repo + "/gone", (m_outside.path() / "plain").string()});
    std::vector<std::string> expected{repo, m_worktree.string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(roots, expected);
}

} // namespace
