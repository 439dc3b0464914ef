// Answers kept between questions against real folders changed between them: after each change a
// watched RepositoryRoots answers what a fresh walk answers.
#include "MCP/RepositoryRoots.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

// A repository with folders and a file below it, a nested folder and a link into the repository
// beside it, a second repository, and a plain folder; all inside one temporary folder.
struct Tree {
    test::TempDir dir{"kelvra-roots"};
    fs::path top = dir.path() / "top";

    Tree() {
        fs::create_directories(top / "repo/.git");
        fs::create_directories(top / "repo/a/b/c");
        std::ofstream(top / "repo/a/file.txt") << "text\n";
        fs::create_directories(top / "other/.git");
        fs::create_directories(top / "other/b");
        fs::create_directories(top / "plain/x/y");
        fs::create_directory_symlink(top / "repo/a", top / "link");
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const char* each : {"repo/a/b/c", "repo/a/file.txt", "plain/x/y", "link/b", "repo/new", "other/b"})
            out.push_back((top / each).string());
        return out;
    }
};

struct ChangeRow {
    std::string name;
    std::function<void(const fs::path& top)> change;
    bool answersChange = true;
};

class WatchedRepositoryRoots : public ::testing::TestWithParam<ChangeRow> {};

// The root of each path, asked one by one of `roots` (or, without, of a fresh walk each).
std::vector<std::optional<std::string>> answers(const std::vector<std::string>& paths, RepositoryRoots* roots) {
    std::vector<std::optional<std::string>> out;
    for (const std::string& path : paths)
        out.push_back(roots ? roots->rootOf(path) : RepositoryRoots().rootOf(path));
    return out;
}

TEST_P(WatchedRepositoryRoots, AnswerAsAFreshWalkAfterTheChange) {
    Tree tree;
    RepositoryRoots watched(RepositoryRoots::Memory::watched);
    const auto paths = tree.paths();
    ASSERT_EQ(watched.rootsOf(paths), RepositoryRoots().rootsOf(paths));
    const auto before = answers(paths, &watched);
    ASSERT_EQ(before, answers(paths, nullptr));

    GetParam().change(tree.top);
    EXPECT_EQ(watched.rootsOf(paths), RepositoryRoots().rootsOf(paths));
    const auto after = answers(paths, &watched);
    EXPECT_EQ(after, answers(paths, nullptr));
    if (GetParam().answersChange)
        EXPECT_NE(after, before) << "the row changes no answer it could get wrong";
}

INSTANTIATE_TEST_SUITE_P(
    RepositoryRoots, WatchedRepositoryRoots,
    ::testing::Values(
        ChangeRow{"GitFolderMadeInASubfolder", [](const fs::path& top) { fs::create_directory(top / "repo/a/b/.git"); }},
        ChangeRow{"WorktreeGitFileMadeInAPlainFolder",
                  [](const fs::path& top) { std::ofstream(top / "plain/x/.git") << "gitdir: /elsewhere\n"; }},
        ChangeRow{"GitRemovedFromARepository", [](const fs::path& top) { fs::remove(top / "other/.git"); }},
        ChangeRow{"FolderOnTheWayRenamed", [](const fs::path& top) { fs::rename(top / "repo/a/b", top / "repo/a/moved"); }},
        ChangeRow{"FolderOnTheWayRemoved", [](const fs::path& top) { fs::remove_all(top / "other/b"); }},
        ChangeRow{"LinkPointedElsewhere",
                  [](const fs::path& top) {
                      fs::remove(top / "link");
                      fs::create_directory_symlink(top / "other", top / "link");
                  }},
        ChangeRow{"FileRemoved", [](const fs::path& top) { fs::remove(top / "repo/a/file.txt"); }},
        ChangeRow{"MissingFolderMadeAsARepository",
                  [](const fs::path& top) {
                      fs::create_directories(top / "repo/new/.git");
                  }},
        ChangeRow{"RepositoryMovedAway", [](const fs::path& top) { fs::rename(top / "repo", top / "moved-repo"); }},
        ChangeRow{"FolderAboveTheRepositoriesRenamed",
                  [](const fs::path& top) { fs::rename(top, top.parent_path() / "renamed"); }},
        ChangeRow{"GitMadeAboveTheRoots", [](const fs::path& top) { fs::create_directory(top / ".git"); }},
        ChangeRow{"FileWrittenInARepository", [](const fs::path& top) { std::ofstream(top / "repo/a/b/c/new.txt") << "x"; },
                  false}),
    [](const auto& info) { return info.param.name; });

// Many changes between two questions, more than the kernel queues: the answers are all dropped,
// and the next question is still right.
TEST(WatchedRepositoryRootsOverflow, ALostChangeForgetsEverything) {
    Tree tree;
    RepositoryRoots watched(RepositoryRoots::Memory::watched);
    const auto paths = tree.paths();
    watched.rootsOf(paths);
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int limit = 16384;
    limitFile >> limit;
    for (int i = 0; i <= limit / 2 + 1; ++i) {
        const fs::path file = tree.top / "plain" / ("f" + std::to_string(i));
        std::ofstream(file) << "";
        fs::remove(file);
    }
    fs::create_directory(tree.top / "plain/x/.git");
    EXPECT_EQ(watched.rootsOf(paths), RepositoryRoots().rootsOf(paths));
}

} // namespace
