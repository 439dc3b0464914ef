#include "memory-kit/MemoryPaths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelvra::memory;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct SlugCase {
    const char* name;
    std::string input;
    std::optional<std::string> expected;
};

class SlugTable : public ::testing::TestWithParam<SlugCase> {};

TEST_P(SlugTable, MakesTheExpectedSlug) { EXPECT_EQ(MemoryPaths::slug(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    MemoryPaths, SlugTable,
    ::testing::Values(
        SlugCase{"Punctuation", "Fix: Login loop!", "fix-login-loop"},
        SlugCase{"LeadingAndTrailingRuns", "  --Hello__World-- ", "hello-world"},
        SlugCase{"AccentedLetterBecomesDash", "Caf\u00e9 au lait", "caf-au-lait"},
        SlugCase{"OnlyJapanese", "\u65e5\u672c\u8a9e", std::nullopt},
        SlugCase{"KelvinSignLowersToAsciiK", "\u212a9", "k9"},
        SlugCase{"DottedCapitalIKeepsTheI", "\u0130x", "i-x"},
        SlugCase{"SeventyLettersCutAt64", std::string(70, 'a'), std::string(64, 'a')},
        SlugCase{"DashInThe64thPlaceIsRemoved", std::string(63, 'a') + " b", std::string(63, 'a')},
        SlugCase{"Empty", "", std::nullopt}, SlugCase{"OnlyPunctuation", "?!-_ ...", std::nullopt},
        SlugCase{"InvalidUtf8IsASeparator", std::string("a\xff\xfe") + "b", "a-b"}),
    [](const auto& row) { return row.param.name; });

struct ValidSlugCase {
    const char* name;
    std::string text;
    bool valid;
};

class ValidSlugTable : public ::testing::TestWithParam<ValidSlugCase> {};

TEST_P(ValidSlugTable, JudgesTheTextAsIs) { EXPECT_EQ(MemoryPaths::isValidSlug(GetParam().text), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(MemoryPaths, ValidSlugTable,
                         ::testing::Values(ValidSlugCase{"InnerDashRun", "a--b", true},
                                           ValidSlugCase{"LeadingDash", "-a", false},
                                           ValidSlugCase{"TrailingDash", "a-", false},
                                           ValidSlugCase{"Capital", "Fix", false},
                                           ValidSlugCase{"Underscore", "a_b", false},
                                           ValidSlugCase{"Exactly64", std::string(64, 'x'), true},
                                           ValidSlugCase{"Length65", std::string(65, 'x'), false},
                                           ValidSlugCase{"Empty", "", false},
                                           ValidSlugCase{"Accented", "caf\u00e9", false},
                                           ValidSlugCase{"PathSeparator", "a/b", false},
                                           ValidSlugCase{"DotDot", "..", false}),
                         [](const auto& row) { return row.param.name; });

// Digest prefixes computed independently with Python's hashlib.sha256(path.encode()).hexdigest()[:8].
struct KeyCase {
    const char* name;
    std::string path;
    std::string expected;
};

class RepoKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RepoKeyTable, NamesAndHashesTheStandardizedPath) {
    EXPECT_EQ(MemoryPaths::repoKey(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MemoryPaths, RepoKeyTable,
    ::testing::Values(KeyCase{"PlainFolder", "/Users/dev/My App", "my-app-35f52391"},
                      KeyCase{"DotAndDotDotAndSlashes", "/Users//dev/./x/../My App/", "my-app-35f52391"},
                      KeyCase{"NameWithoutAsciiLetters", "/src/\u65e5\u672c", "repo-20713340"},
                      KeyCase{"FileSystemRoot", "/", "repo-8a5edab2"},
                      KeyCase{"Empty", "", "repo-e3b0c442"}),
    [](const auto& row) { return row.param.name; });

class RepoRootTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(RepoRootTest, FolderHoldingGitIsItsOwnRoot) {
    fs::create_directories(dir.path() / "repo/.git");
    EXPECT_EQ(MemoryPaths::findRepoRoot(dir.path() / "repo"), dir.path() / "repo");
}

TEST_F(RepoRootTest, GitFileCountsAndInnermostRepositoryWins) {
    fs::create_directories(dir.path() / "outer/.git");
    dir.write("outer/inner/.git", "gitdir: ../.git/worktrees/inner\n");
    fs::create_directories(dir.path() / "outer/inner/src/deep");
    EXPECT_EQ(MemoryPaths::findRepoRoot(dir.path() / "outer/inner/src/deep"), dir.path() / "outer/inner");
    EXPECT_EQ(MemoryPaths::findRepoRoot(dir.path() / "outer/inner/src/../.."), dir.path() / "outer");
    EXPECT_EQ(MemoryPaths::repoMemoryRoot(dir.path() / "outer/inner/src"),
              dir.path() / "outer/inner/.kelvra/memory");
}

TEST_F(RepoRootTest, NothingAboveGivesNothing) {
    fs::create_directories(dir.path() / "plain/sub");
    EXPECT_FALSE(MemoryPaths::findRepoRoot(dir.path() / "plain/sub"));
    EXPECT_FALSE(MemoryPaths::repoMemoryRoot(dir.path() / "plain/sub"));
}

TEST_F(RepoRootTest, SearchStopsAfter64Folders) {
    fs::create_directories(dir.path() / "repo/.git");
    fs::path folder = dir.path() / "repo";
    for (int level = 1; level <= 64; ++level) {
        folder /= "d";
        if (level == 63) {
            EXPECT_EQ(MemoryPaths::findRepoRoot(folder), dir.path() / "repo") << "63 levels below is found";
        }
    }
    fs::create_directories(folder);
    EXPECT_FALSE(MemoryPaths::findRepoRoot(folder)) << "64 levels below is too deep";
}

} // namespace
