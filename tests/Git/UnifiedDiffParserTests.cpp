#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Git/GitRunner.h"
#include "Git/UnifiedDiffParser.h"
#include "support/GitRepoFixture.h"

namespace kelvra {
namespace {

using Kind = GitFileStatus::Kind;

FileDiff only(const std::vector<FileDiff>& files) {
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? FileDiff{} : files.front();
}

// Header handling: one diff, the path and status it must end with.
struct HeaderCase {
    const char* name;
    std::string diff;
    std::string path;
    GitFileStatus status;
    bool isBinary = false;
    std::size_t hunks = 0;
};

class DiffHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DiffHeaderTest, PathAndStatus) {
    const auto& row = GetParam();
    const auto file = only(UnifiedDiffParser::parse(row.diff));
    EXPECT_EQ(file.path, row.path);
    EXPECT_EQ(file.status, row.status);
    EXPECT_EQ(file.isBinary, row.isBinary);
    EXPECT_EQ(file.hunks.size(), row.hunks);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DiffHeaderTest,
    ::testing::Values(
        HeaderCase{"Modified",
                   "diff --git a/src/x.c b/src/x.c\nindex 1..2 100644\n--- a/src/x.c\n+++ b/src/x.c\n@@ -1 "
                   "+1 @@\n-a\n+b\n",
                   "src/x.c", GitFileStatus::modified(), false, 1},
        HeaderCase{"Deleted",
                   "diff --git a/old.txt b/old.txt\ndeleted file mode 100644\n--- a/old.txt\n+++ "
                   "/dev/null\n@@ -1 +0,0 @@\n-x\n",
                   "old.txt", GitFileStatus::deleted(), false, 1},
        HeaderCase{"PureRename",
                   "diff --git a/a.txt b/b.txt\nsimilarity index 100%\nrename from a.txt\nrename to b.txt\n",
                   "b.txt", GitFileStatus::renamed("a.txt")},
        HeaderCase{"Copy",
                   "diff --git a/a.txt b/c.txt\nsimilarity index 90%\ncopy from a.txt\ncopy to c.txt\n",
                   "c.txt", GitFileStatus::copied("a.txt")},
        HeaderCase{"BinaryDiffers",
                   "diff --git a/i.png b/i.png\nindex 1..2 100644\nBinary files a/i.png and b/i.png differ\n",
                   "i.png", GitFileStatus::modified(), true},
        HeaderCase{"BinaryPatchNotRecognised",
                   "diff --git a/i.bin b/i.bin\nindex 1..2\nGIT binary patch\nliteral 3\nKcmZ?\n\n", "i.bin",
                   GitFileStatus::modified()},
        HeaderCase{
            "DirectoryWithSpaceBCorrectedByPlusLine",
            "diff --git a/x b/y.txt b/x b/y.txt\n--- a/x b/y.txt\t\n+++ b/x b/y.txt\t\n@@ -1 +1 @@\n-a\n+b\n",
            "x b/y.txt", GitFileStatus::modified(), false, 1},
        HeaderCase{"TrailingTabAfterNameWithSpaceDropped",
                   "diff --git a/my file b/my file\n--- a/my file\t\n+++ b/my file\t\n@@ -1 +1 @@\n-a\n+b\n",
                   "my file", GitFileStatus::modified(), false, 1},
        HeaderCase{"DeletedNameWithSpaceFromMinusLine",
                   "diff --git a/x b/y b/x b/y\ndeleted file mode 100644\n--- a/x b/y\t\n+++ /dev/null\n@@ "
                   "-1 +0,0 @@\n-x\n",
                   "x b/y", GitFileStatus::deleted(), false, 1},
        HeaderCase{"QuotedNamesUnquoted",
                   "diff --git \"a/t\\tab\" \"b/t\\tab\"\nnew file mode 100644\n--- /dev/null\n+++ "
                   "\"b/t\\tab\"\n@@ -0,0 +1 @@\n+x\n",
                   "t\tab", GitFileStatus::added(), false, 1},
        HeaderCase{"QuotedOctalNameUnquoted",
                   "diff --git \"a/caf\\303\\251\" \"b/caf\\303\\251\"\nBinary files a and b differ\n",
                   "caf\u00e9", GitFileStatus::modified(), true},
        HeaderCase{"QuotedRenameTarget",
                   "diff --git a/plain \"b/q\\\"uote\"\nsimilarity index 100%\nrename from plain\nrename to "
                   "\"q\\\"uote\"\n",
                   "q\"uote", GitFileStatus::renamed("plain")},
        HeaderCase{"NoBPathStaysEmpty", "diff --git x y\n", "", GitFileStatus::modified()}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UnifiedDiffParser, NewFileNumbersAddedLines) {
    const auto file =
        only(UnifiedDiffParser::parse("diff --git a/n.txt b/n.txt\nnew file mode 100644\nindex 0..1\n--- "
                                      "/dev/null\n+++ b/n.txt\n@@ -0,0 +1,3 @@\n+a\n+b\n+c\n"));
    EXPECT_EQ(file.status, GitFileStatus::added());
    ASSERT_EQ(file.hunks.size(), 1u);
    const auto& hunk = file.hunks[0];
    EXPECT_EQ(std::tie(hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount),
              std::make_tuple(0, 0, 1, 3));
    ASSERT_EQ(hunk.lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hunk.lines[i].type(), DiffLineType::add);
        EXPECT_EQ(hunk.lines[i].newLineNumber(), i + 1);
        EXPECT_FALSE(hunk.lines[i].oldLineNumber());
    }
    EXPECT_EQ(file.additions, 3);
}

TEST(UnifiedDiffParser, LineNumbersFollowTheCounters) {
    const auto file = only(
        UnifiedDiffParser::parse("diff --git a/f b/f\n@@ -7,2 +10,3 @@ int main()\n+x\n+y\n ctx\n-gone\n"));
    const auto& hunk = file.hunks.at(0);
    EXPECT_EQ(hunk.header, "@@ -7,2 +10,3 @@ int main()");
    ASSERT_EQ(hunk.lines.size(), 4u);
    EXPECT_EQ(hunk.lines[0].newLineNumber(), 10);
    EXPECT_EQ(hunk.lines[1].newLineNumber(), 11);
    EXPECT_EQ(hunk.lines[2].oldLineNumber(), 7);
    EXPECT_EQ(hunk.lines[2].newLineNumber(), 12);
    EXPECT_EQ(hunk.lines[3].type(), DiffLineType::deleted);
    EXPECT_EQ(hunk.lines[3].oldLineNumber(), 8);
    EXPECT_FALSE(hunk.lines[3].newLineNumber());
}

TEST(UnifiedDiffParser, RangesWithoutCountsAndZeroCounts) {
    const auto files =
        UnifiedDiffParser::parse("diff --git a/f b/f\n@@ -5 +5 @@\n-a\n+b\n@@ -3,0 +4,2 @@ tail\n+c\n+d\n");
    const auto hunks = only(files).hunks;
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(hunks[0].oldCount, 1);
    EXPECT_EQ(hunks[0].newCount, 1);
    EXPECT_EQ(hunks[1].oldCount, 0);
    EXPECT_EQ(hunks[1].header, "@@ -3,0 +4,2 @@ tail");
}

TEST(UnifiedDiffParser, UnreadableHunkHeaderIgnoresItsBody) {
    const auto file =
        only(UnifiedDiffParser::parse("diff --git a/f b/f\n@@ -x,2 +1,2 @@\n+a\n-b\n@@ -1 +1 @@\n+c\n"));
    ASSERT_EQ(file.hunks.size(), 1u);
    EXPECT_EQ(file.additions, 1);
    EXPECT_EQ(file.deletions, 0);
}

TEST(UnifiedDiffParser, MarkersInsideHunksAreBodyLines) {
    const auto file = only(
        UnifiedDiffParser::parse("diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n--- a/x\n+++ b/y\n"));
    EXPECT_EQ(file.path, "f");
    const auto& lines = file.hunks.at(0).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(), "-- a/x");
    EXPECT_EQ(lines[1].text(), "++ b/y");
}

TEST(UnifiedDiffParser, NoNewlineMarksTheLastLine) {
    const auto file =
        only(UnifiedDiffParser::parse("diff --git a/f b/f\n@@ -1 +1 @@\n\\ No newline at end of file\n-a\n\\ "
                                      "No newline at end of file\n+b\n\\ No newline at end of file\n"));
    const auto& lines = file.hunks.at(0).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].noTrailingNewline());
    EXPECT_TRUE(lines[1].noTrailingNewline());
}

TEST(UnifiedDiffParser, LongLinesAreCutAt5000Characters) {
    const std::string exact(5000, 'x');
    const std::string longer = std::string(5000, 'y') + "z";
    // 5001 characters of two bytes each: the cut counts characters, not bytes.
    std::string accented;
    for (int i = 0; i < 5001; ++i)
        accented += "\u00e9";
    // A base letter with a combining accent is one character.
    std::string combining;
    for (int i = 0; i < 5000; ++i)
        combining += "e\u0301";
    const auto lines =
        only(UnifiedDiffParser::parse("diff --git a/f b/f\n@@ -1,0 +1,4 @@\n+" + exact + "\n+" + longer +
                                      "\n+" + accented + "\n+" + combining + "\n"))
            .hunks.at(0)
            .lines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text(), exact);
    EXPECT_EQ(lines[1].text(), std::string(5000, 'y') + "\u2026");
    EXPECT_EQ(lines[2].text(), accented.substr(0, 10000) + "\u2026");
    EXPECT_EQ(lines[3].text(), combining);
}

TEST(UnifiedDiffParser, LargeIsStrictlyMoreThan5000ChangedLines) {
    const auto diffWith = [](int additions, int deletions) {
        std::string text = "diff --git a/f b/f\n@@ -1," + std::to_string(deletions) + " +1," +
                           std::to_string(additions) + " @@\n";
        for (int i = 0; i < deletions; ++i)
            text += "-d\n";
        for (int i = 0; i < additions; ++i)
            text += "+a\n";
        return text;
    };
    EXPECT_FALSE(only(UnifiedDiffParser::parse(diffWith(2600, 2400))).isLarge);
    const auto large = only(UnifiedDiffParser::parse(diffWith(2601, 2400)));
    EXPECT_TRUE(large.isLarge);
    EXPECT_EQ(large.hunks.at(0).lines.size(), 5001u);
}

TEST(UnifiedDiffParser, LineEndingsAndPreamble) {
    const auto file = only(UnifiedDiffParser::parse(
        "From abc\nSubject: x\n\ndiff --git a/f b/f\n@@ -1,2 +1,2 @@\n a\r\n\n-b\r\n+c\r\n"));
    const auto& lines = file.hunks.at(0).lines;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text(), "a\r");
    EXPECT_EQ(lines[1].type(), DiffLineType::context);
    EXPECT_EQ(lines[1].text(), "");
    EXPECT_EQ(lines[1].newLineNumber(), 2);
    EXPECT_EQ(lines[3].text(), "c\r");
}

// The line texts share the parsed text's buffer: a line must stay readable wherever it is
// copied to, after every parse result and the caller's text are gone.
TEST(UnifiedDiffParser, LinesOutliveTheirParseAndTheInput) {
    DiffLine kept;
    {
        std::string diff = "diff --git a/f b/f\n@@ -1,2 +1,2 @@\n-" + std::string(100, 'o') + "\n+" +
                           std::string(100, 'n') + "\n";
        const auto byView = UnifiedDiffParser::parse(diff);
        kept = byView.at(0).hunks.at(0).lines.at(1);
        std::fill(diff.begin(), diff.end(), 'x');
        EXPECT_EQ(byView.at(0).hunks.at(0).lines.at(0).text(), std::string(100, 'o'));
    }
    std::vector<std::string> churn(64, std::string(200, 'z'));
    EXPECT_EQ(kept.text(), std::string(100, 'n'));
    EXPECT_EQ(kept.newLineNumber(), 1);
}

// A header whose counts promise more lines than the text holds must not size anything by them.
TEST(UnifiedDiffParser, AbsurdHunkCountsAreNotTrusted) {
    const auto file = only(UnifiedDiffParser::parse(
        "diff --git a/f b/f\n@@ -1,9223372036854775807 +9223372036854775807,9223372036854775807 @@\n+a\n+b\n"));
    const auto& hunk = file.hunks.at(0);
    ASSERT_EQ(hunk.lines.size(), 2u);
    EXPECT_EQ(hunk.lines[0].newLineNumber(), 9223372036854775807);
    EXPECT_LT(hunk.lines.capacity(), 64u);
    EXPECT_EQ(file.additions, 2);
}

// The owning entry point gives what the copying one gives.
TEST(UnifiedDiffParser, OwnedTextParsesAlike) {
    const std::string diff = "diff --git a/a b/a\nnew file mode 100644\n@@ -0,0 +1,2 @@\n+x\n+\n\\ No newline\n"
                             "diff --git a/b b/b\n@@ -3 +3 @@\n-y\n+z\n";
    EXPECT_EQ(UnifiedDiffParser::parseOwned(diff), UnifiedDiffParser::parse(diff));
}

TEST(UnifiedDiffParser, CombinedMergeDiffIsNotRecognised) {
    EXPECT_TRUE(UnifiedDiffParser::parse("diff --cc f\n@@@ -1,1 -1,1 +1,1 @@@\n- a\n +b\n").empty());
    EXPECT_TRUE(UnifiedDiffParser::parse("").empty());
}

// Real git output in a repository with the awkward cases git really produces.
TEST(UnifiedDiffParser, RealGitDiff) {
    test::GitRepoFixture repo;
    repo.write("keep.txt", "one\ntwo\nthree\n");
    repo.write("gone.txt", "bye\n");
    repo.write("move me.txt", "line 1\nline 2\nline 3\nline 4\nline 5\n");
    repo.write("bin.dat", std::string("\0\1\2\3", 4));
    repo.write("exec.sh", "#!/bin/sh\n");
    repo.write("caf\u00e9.txt", "x\n");
    repo.write("tab\there.txt", "t\n");
    repo.write("say \"hi\".txt", "q\n");
    repo.commitAll("base");

    repo.write("keep.txt", "one\nTWO\nthree\nfour");
    repo.git({"rm", "-q", "gone.txt"});
    repo.git({"mv", "move me.txt", "moved file.txt"});
    repo.write("moved file.txt", "line 1\nline 2\nline 3\nline 4\nline 5 changed\n");
    repo.write("bin.dat", std::string("\0\1\2\4", 4));
    ::chmod((repo.path() / "exec.sh").c_str(), 0755);
    repo.write("caf\u00e9.txt", "y\n");
    repo.write("tab\there.txt", "u\n");
    repo.write("say \"hi\".txt", "r\n");
    repo.write("new dir/fresh.txt", "a\nb\n");
    repo.git({"add", "-A"});

    const auto output =
        GitRunner::gitBlocking({"diff", "--no-color", "-M", "--cached", "HEAD"}, repo.pathString());
    ASSERT_EQ(output.status, 0) << output.standardError;
    const auto files = UnifiedDiffParser::parse(output.standardOutput);
    std::map<std::string, FileDiff> byPath;
    for (const auto& file : files)
        byPath[file.path] = file;
    std::string paths;
    for (const auto& [path, file] : byPath)
        paths += "[" + path + "]";
    ASSERT_EQ(byPath.size(), 9u) << paths << "\n" << output.standardOutput;

    EXPECT_EQ(byPath["keep.txt"].status, GitFileStatus::modified());
    EXPECT_EQ(byPath["keep.txt"].additions, 2);
    EXPECT_EQ(byPath["keep.txt"].deletions, 1);
    EXPECT_TRUE(byPath["keep.txt"].hunks.at(0).lines.back().noTrailingNewline());
    EXPECT_EQ(byPath["gone.txt"].status, GitFileStatus::deleted());
    EXPECT_EQ(byPath["moved file.txt"].status, GitFileStatus::renamed("move me.txt"));
    EXPECT_EQ(byPath["moved file.txt"].additions, 1);
    EXPECT_TRUE(byPath["bin.dat"].isBinary);
    EXPECT_EQ(byPath["exec.sh"].status, GitFileStatus::modified());
    EXPECT_TRUE(byPath["exec.sh"].hunks.empty());
    EXPECT_EQ(byPath["caf\u00e9.txt"].additions, 1);
    EXPECT_EQ(byPath["tab\there.txt"].deletions, 1);
    EXPECT_EQ(byPath["say \"hi\".txt"].additions, 1);
    EXPECT_EQ(byPath["new dir/fresh.txt"].status, GitFileStatus::added());
}

TEST(UnifiedDiffParser, RealGitCopyDetection) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "alpha\nbeta\ngamma\ndelta\n", "base");
    repo.write("c.txt", "alpha\nbeta\ngamma\ndelta\n");
    repo.git({"add", "-A"});
    const auto output = GitRunner::gitBlocking(
        {"diff", "--no-color", "--cached", "-C", "--find-copies-harder", "HEAD"}, repo.pathString());
    const auto file = only(UnifiedDiffParser::parse(output.standardOutput));
    EXPECT_EQ(file.path, "c.txt");
    EXPECT_EQ(file.status, GitFileStatus::copied("a.txt"));
}

} // namespace
} // namespace kelvra
