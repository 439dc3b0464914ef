#include "Git/IndexCacheTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Workspaces/RowName.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

std::string line(const test::GitRepoFixture& repo, const std::vector<std::string>& arguments) {
    std::string output = repo.git(arguments);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// A long path is put into the index without a file: no file system takes a name of 4,095 bytes.
void commitLongPath(const test::GitRepoFixture& repo) {
    const std::string blob = line(repo, {"hash-object", "-w", "a.txt"});
    std::string path;
    while (path.size() < 5000)
        path += std::string(200, 'd') + "/";
    repo.git({"update-index", "--add", "--cacheinfo", "100644," + blob + "," + path + "long.txt"});
    repo.git({"commit", "-q", "-m", "long"});
}

struct CacheTreeRow {
    std::string name;
    std::function<void(const test::GitRepoFixture&)> prepare;
    bool holds;
    bool sha256 = false;
};

class IndexCacheTreeTable : public testing::TestWithParam<CacheTreeRow> {};

// Each row's answer is checked against what git itself says of the index and HEAD.
TEST_P(IndexCacheTreeTable, TellsAnIndexEqualToHeadOnlyFromAValidRoot) {
    test::GitRepoFixture repo;
    if (GetParam().sha256) {
        fs::remove_all(repo.path() / ".git");
        repo.git({"init", "-q", "--object-format=sha256", "-b", "main"});
        repo.git({"config", "user.name", "Kelvra Test"});
        repo.git({"config", "user.email", "test@kelvra.invalid"});
        repo.git({"config", "commit.gpgsign", "false"});
    }
    repo.write(".gitignore", "*.log\n");
    repo.write("a.txt", "a\n");
    repo.write("dir/b.txt", "b\n");
    repo.write("dir/sub/c.txt", "c\n");
    repo.commitAll("base");
    GetParam().prepare(repo);

    const auto bytes = test::readFile(repo.path() / ".git" / "index");
    const std::string tree = line(repo, {"rev-parse", "HEAD^{tree}"});
    EXPECT_EQ(IndexCacheTree::holdsExactly(bytes, tree), GetParam().holds);
    if (GetParam().holds)
        EXPECT_EQ(line(repo, {"diff-index", "--cached", "--name-only", "HEAD"}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, IndexCacheTreeTable,
    testing::Values(
        CacheTreeRow{"JustCommitted", [](const test::GitRepoFixture&) {}, true},
        CacheTreeRow{"WorkTreeChangesOnly",
                     [](const test::GitRepoFixture& repo) {
                         repo.write("a.txt", "changed\n");
                         repo.write("new.txt", "untracked\n");
                         repo.git({"update-index", "-q", "--refresh"});
                     },
                     true},
        CacheTreeRow{"StagedChange",
                     [](const test::GitRepoFixture& repo) {
                         repo.write("dir/sub/c.txt", "staged\n");
                         repo.git({"add", "dir/sub/c.txt"});
                     },
                     false},
        CacheTreeRow{"StagedChangeThenTreeWritten",
                     [](const test::GitRepoFixture& repo) {
                         repo.write("a.txt", "staged\n");
                         repo.git({"add", "a.txt"});
                         repo.git({"write-tree"});
                     },
                     false},
        CacheTreeRow{"IntentToAdd",
                     [](const test::GitRepoFixture& repo) {
                         repo.write("later.txt", "later\n");
                         repo.git({"add", "-N", "later.txt"});
                     },
                     false},
        CacheTreeRow{"UnmergedEntries",
                     [](const test::GitRepoFixture& repo) { repo.leaveUnmerged("a.txt"); },
                     false},
        CacheTreeRow{"ExtendedFlagsOfVersion3",
                     [](const test::GitRepoFixture& repo) {
                         repo.git({"update-index", "--skip-worktree", "dir/b.txt"});
                         repo.git({"write-tree"});
                     },
                     true},
        CacheTreeRow{"PrefixCompressedVersion4",
                     [](const test::GitRepoFixture& repo) {
                         repo.git({"update-index", "--index-version", "4"});
                         repo.git({"write-tree"});
                     },
                     true},
        CacheTreeRow{"NameOfMoreThan4094Bytes", commitLongPath, true},
        CacheTreeRow{"SplitIndex", [](const test::GitRepoFixture& repo) { repo.git({"update-index", "--split-index"}); },
                     false},
        CacheTreeRow{"HeadMovedBack",
                     [](const test::GitRepoFixture& repo) {
                         repo.commitFile("a.txt", "next\n", "next");
                         repo.git({"reset", "-q", "--soft", "HEAD~1"});
                     },
                     false},
        CacheTreeRow{"Sha256", [](const test::GitRepoFixture&) {}, true, true}),
    [](const auto& row) { return test::rowName(row); });

TEST(IndexCacheTree, CutOrForeignBytesTellNothing) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "base");
    const auto bytes = test::readFile(repo.path() / ".git" / "index");
    std::string tree = repo.git({"rev-parse", "HEAD^{tree}"});
    tree.pop_back();
    ASSERT_TRUE(IndexCacheTree::holdsExactly(bytes, tree));

    for (std::size_t size : {std::size_t(0), std::size_t(12), bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(IndexCacheTree::holdsExactly(std::string_view(bytes).substr(0, size), tree)) << size;
    std::string otherVersion = bytes;
    otherVersion[7] = 5;
    EXPECT_FALSE(IndexCacheTree::holdsExactly(otherVersion, tree));
    EXPECT_FALSE(IndexCacheTree::holdsExactly(bytes, tree.substr(0, 20)));
    EXPECT_FALSE(IndexCacheTree::holdsExactly(bytes, std::string(40, '0')));
}

} // namespace
} // namespace kelvra
