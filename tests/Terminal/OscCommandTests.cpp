#include "Terminal/GitInfo.h"
#include "Terminal/OscCommand.h"
#include "Terminal/TerminalOutputText.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct ClipboardRow {
    const char* name;
    std::string data;
    std::optional<std::string> expected;
};

class ClipboardPayloads : public ::testing::TestWithParam<ClipboardRow> {};

TEST_P(ClipboardPayloads, DecodeOrRefuse) {
    EXPECT_EQ(OscCommand::decodeClipboardPayload(GetParam().data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ClipboardPayloads,
                         ::testing::Values(ClipboardRow{"Padded", "aGVsbG8=", "hello"},
                                           ClipboardRow{"PaddingLeftOut", "aGVsbG8", "hello"},
                                           ClipboardRow{"WrappedLines", "aGVs\nbG8=", "hello"},
                                           ClipboardRow{"ReadRequest", "?", std::nullopt},
                                           ClipboardRow{"Empty", "", std::nullopt},
                                           ClipboardRow{"NotBase64", "a$b=", std::nullopt},
                                           ClipboardRow{"DataAfterPadding", "aG=k", std::nullopt},
                                           ClipboardRow{"NotUtf8", "/w==", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

struct UrlRow {
    const char* name;
    std::string url;
    std::optional<std::string> expected;
};

class FileUrls : public ::testing::TestWithParam<UrlRow> {};

TEST_P(FileUrls, PathOrNothing) { EXPECT_EQ(OscCommand::fileURLPath(GetParam().url), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Rows, FileUrls,
                         ::testing::Values(UrlRow{"HostIgnored", "file://host/Users/a/src", "/Users/a/src"},
                                           UrlRow{"PercentDecoded", "file:///tmp/a%20b/%C3%A9", "/tmp/a b/\xC3\xA9"},
                                           UrlRow{"OtherScheme", "https://example.com/x", std::nullopt},
                                           UrlRow{"NoPath", "file://host", std::nullopt},
                                           UrlRow{"NotAUrl", "::::", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(OscCommand, SplitNeedsADecimalNumber) {
    EXPECT_FALSE(OscCommand::split("x;1"));
    EXPECT_FALSE(OscCommand::split(";1"));
    EXPECT_FALSE(OscCommand::split("-1;1"));
    const auto split = OscCommand::split("52;c;data;more");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->number, 52);
    EXPECT_EQ(split->argument, "c;data;more");
    EXPECT_EQ(OscCommand::split("133")->argument, "");
}

TEST(OscCommand, CappedTextNeverSplitsACharacter) {
    const std::string text = "ab\xC3\xA9"; // 4 bytes, the last character takes two
    EXPECT_EQ(OscCommand::capped(text, 3), "ab");
    EXPECT_EQ(OscCommand::capped(text, 4), text);
}

TEST(OscCommand, ColourTextRoundsEachChannel) {
    EXPECT_EQ(OscCommand::colorString(Color{0, 0, 0, 1}), "rgb:0000/0000/0000");
    EXPECT_EQ(OscCommand::colorString(Color{1, 0.5, 2, 1}), "rgb:ffff/8000/ffff");
}

TEST(GridSelectionText, ColumnsCountCharactersAndRowsLoseTrailingSpaces) {
    const std::vector<std::string> lines{"hello world", "  abc  ", "xyz"};
    EXPECT_EQ(GridSelectionText::extract(lines, {{0, 5}, {2, 2}}), " world\n  abc\nxyz");
    EXPECT_EQ(GridSelectionText::extract({"\xC3\xA9t\xC3\xA9"}, {{0, 1}, {0, 2}}), "t\xC3\xA9");
    EXPECT_FALSE(GridSelectionText::extract(lines, {{5, 0}, {6, 0}}));
    EXPECT_FALSE(GridSelectionText::extract({}, {{0, 0}, {0, 1}}));
}

TEST(GitInfo, LooksUpRootBranchesAndFailsQuietly) {
    test::GitRepoFixture repo("main");
    repo.commitFile("a.txt", "a\n", "first");
    repo.git({"branch", "feature/x"});
    EXPECT_EQ(GitInfo::localBranches(repo.pathString()), (std::vector<std::string>{"feature/x", "main"}));
    EXPECT_EQ(GitInfo::currentBranch(repo.pathString()), "main");
    EXPECT_EQ(GitInfo::repositoryRoot((repo.path()).string()),
              std::filesystem::canonical(repo.path()).string());

    test::TempDir outside;
    EXPECT_FALSE(GitInfo::repositoryRoot(outside.path().string()));
    EXPECT_FALSE(GitInfo::runGit({"status"}, (outside.path() / "missing").string()));
    EXPECT_TRUE(GitInfo::localBranches(outside.path().string()).empty());
}

} // namespace
} // namespace kelvra
