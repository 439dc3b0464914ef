#include "memory-kit/SessionJournalWriter.h"
#include "support/FileMode.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

using namespace kelvra;
using namespace kelvra::memory;
using kelvra::test::readFile;
using kelvra::test::TempDir;
namespace fs = std::filesystem;
using Frame = SessionFrameDiff::Frame;

namespace {

Date at(int second) { return IsoDate::fromUnixSeconds(1741107900 + second); } // 2025-03-04T17:05:00Z

using kelvra::test::modeOf;

const std::string kHeader = "=== Kelvra session journal v1\n"
                            "pane: Claude 1\n"
                            "agent: Claude Code\n"
                            "repo: /work/app\n"
                            "started: 2025-03-04T17:05:00Z\n"
                            "===\n";

class JournalTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path path = dir.path() / "sessions/app-1234abcd/claude-code/a.log";
    SessionJournalWriter writer{path, SessionJournalHeader{"Claude 1", "Claude Code", "/work/app", at(0)}};
    std::string journal() const { return readFile(path); }
};

TEST_F(JournalTest, CreationWritesTheHeaderPrivately) {
    EXPECT_EQ(journal(), kHeader);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    EXPECT_EQ(modeOf(path.parent_path().parent_path()), 0700u);

    dir.write("old.log", "earlier content\n");
    SessionJournalWriter again(dir.path() / "old.log", SessionJournalHeader{"p", "a", "r", at(0)});
    EXPECT_EQ(readFile(dir.path() / "old.log"),
              "=== Kelvra session journal v1\npane: p\nagent: a\nrepo: r\nstarted: 2025-03-04T17:05:00Z\n===\n");
}

TEST_F(JournalTest, ObserveWritesAScreenOnlyWhenAMarkedlyDifferentOneReplacesIt) {
    writer.observe("   \n\n  ", at(1)); // blank: nothing
    writer.observe("\nline 1   \nline 2\nline 3\nline 4\n\n", at(2));
    writer.observe("line 1\nline 2\nline 3\nline 4   \n", at(3)); // same after normalization
    writer.observe("line 1\nline 2\nchanged 3\nchanged 4", at(4)); // 0.5: only replaces
    EXPECT_EQ(journal(), kHeader);
    writer.observe("other a\nother b\nother c\nline 1", at(5)); // 0.25: archives the pending screen
    EXPECT_EQ(journal(), kHeader + "\n[2025-03-04T17:05:05Z]\nline 1\nline 2\nchanged 3\nchanged 4\n");
}

TEST_F(JournalTest, ScrolledScreenWritesOnlyTheNewLinesAndCheckpointIsIdempotent) {
    writer.observe("a\nb\nc\nd", at(1));
    writer.checkpoint(at(2));
    writer.checkpoint(at(3));
    writer.observe("c\nd\ne\nf", at(4)); // 0.5: pending only
    writer.observe("e\nf\ng\nh\ni\nj", at(5)); // 2 of 6 common: archives "c d e f", of which e f are new
    writer.seal(std::nullopt, at(6));
    EXPECT_EQ(journal(), kHeader +
                             "\n[2025-03-04T17:05:02Z]\na\nb\nc\nd\n"
                             "\n[2025-03-04T17:05:05Z]\ne\nf\n"
                             "\n[2025-03-04T17:05:06Z]\ng\nh\ni\nj\n"
                             "\n=== sealed 2025-03-04T17:05:06Z ===\n");
    EXPECT_TRUE(writer.isSealed());
}

TEST_F(JournalTest, SealWithADifferentFinalScreenWritesBothThenTheMarker) {
    writer.observe("one\ntwo", at(1));
    writer.seal(std::string("three\nfour"), at(9));
    const std::string sealed = journal();
    EXPECT_EQ(sealed, kHeader +
                          "\n[2025-03-04T17:05:09Z]\none\ntwo\n"
                          "\n[2025-03-04T17:05:09Z]\nthree\nfour\n"
                          "\n=== sealed 2025-03-04T17:05:09Z ===\n");
    writer.observe("later", at(10));
    writer.checkpoint(at(11));
    writer.seal(std::string("x"), at(12));
    EXPECT_EQ(journal(), sealed);
}

TEST_F(JournalTest, SealRightAfterACheckpointAddsOnlyTheMarker) {
    writer.observe("one\ntwo", at(1));
    writer.checkpoint(at(2));
    writer.seal(std::nullopt, at(3));
    EXPECT_EQ(journal(), kHeader + "\n[2025-03-04T17:05:02Z]\none\ntwo\n\n=== sealed 2025-03-04T17:05:03Z ===\n");
}

TEST_F(JournalTest, SealWithoutAnyScreenWritesOnlyTheMarker) {
    writer.seal(std::nullopt, at(3));
    EXPECT_EQ(journal(), kHeader + "\n=== sealed 2025-03-04T17:05:03Z ===\n");
}

TEST_F(JournalTest, DeletedJournalIsNotCreatedAgain) {
    fs::remove(path);
    writer.observe("a", at(1));
    writer.checkpoint(at(2));
    writer.seal(std::nullopt, at(3));
    EXPECT_FALSE(fs::exists(path));
}

void appendRaw(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

TEST_F(JournalTest, FileOfExactlyTheCapIsLeftAlone) {
    const std::string entry = "\n[2025-03-04T17:05:01Z]\nx\n";
    appendRaw(path, std::string(SessionJournalWriter::maxJournalBytes - kHeader.size() - entry.size(), 'a'));
    writer.observe("x", at(1));
    writer.checkpoint(at(1));
    EXPECT_EQ(fs::file_size(path), SessionJournalWriter::maxJournalBytes);
}

TEST_F(JournalTest, PassingTheCapKeepsTheHeaderAndTheNewerHalf) {
    // "é" is two bytes: the cut counts characters and never splits one.
    constexpr std::size_t kEach = 700000;
    std::string body(kEach, 'o');
    for (std::size_t i = 0; i < kEach; ++i)
        body += "\u00e9";
    appendRaw(path, body);
    writer.observe("tail line", at(1));
    writer.checkpoint(at(1));
    const std::string entry = "\n[2025-03-04T17:05:01Z]\ntail line\n";
    const std::size_t characters = 2 * kEach + entry.size();
    const std::size_t kept = characters / 2;
    // All kept characters lie in the two-byte run and the entry.
    const std::size_t keptAccents = kept - entry.size();
    std::string keptHalf;
    for (std::size_t i = 0; i < keptAccents; ++i)
        keptHalf += "\u00e9";
    keptHalf += entry;
    EXPECT_EQ(journal(), kHeader + "\n[\u2026older journal content dropped to stay within the size cap]\n" + keptHalf);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(JournalTest, JournalWithoutHeaderIsCutAsAWhole) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(SessionJournalWriter::maxJournalBytes, 'z');
    writer.observe("q", at(1));
    writer.checkpoint(at(1));
    const std::string text = journal();
    EXPECT_TRUE(text.starts_with("\n[\u2026older journal content dropped")) << text.substr(0, 80);
    EXPECT_TRUE(text.ends_with("\n[2025-03-04T17:05:01Z]\nq\n"));
}

struct SimilarityCase {
    const char* name;
    Frame older;
    Frame newer;
    double expected;
};

class SimilarityTable : public ::testing::TestWithParam<SimilarityCase> {};

TEST_P(SimilarityTable, SharesOfCommonLines) {
    EXPECT_DOUBLE_EQ(SessionFrameDiff::similarity(GetParam().older, GetParam().newer), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SessionFrameDiff, SimilarityTable,
                         ::testing::Values(SimilarityCase{"HalfShared", {"a", "b", "c", "d"}, {"a", "b", "x", "y"}, 0.5},
                                           SimilarityCase{"QuarterShared", {"a", "b", "c", "d"}, {"a", "x", "y", "z"}, 0.25},
                                           SimilarityCase{"RepeatedLinesCountOnce", {"a", "a", "b"}, {"a", "c"}, 1.0 / 3},
                                           SimilarityCase{"OrderIgnored", {"a", "b"}, {"b", "a"}, 1.0},
                                           SimilarityCase{"EmptyLinesIgnored", {"a", "", ""}, {"a"}, 1.0},
                                           SimilarityCase{"BothEmpty", {}, {""}, 1.0},
                                           SimilarityCase{"OlderEmpty", {}, {"a"}, 0.0},
                                           SimilarityCase{"NewerEmpty", {"a"}, {}, 0.0}),
                         [](const auto& row) { return row.param.name; });

TEST(SessionFrameDiff, FrameLinesTrimsSpacesOnlyAndEdgeEmptyLines) {
    EXPECT_EQ(SessionFrameDiff::frameLines("\n\n a  \n\n\tb\t \n  \n"), (Frame{" a", "", "\tb\t"}));
    EXPECT_TRUE(SessionFrameDiff::frameLines("").empty());
    EXPECT_TRUE(SessionFrameDiff::frameLines("  \n \n").empty());
}

TEST(SessionFrameDiff, OverlapTrimDropsTheLongestScrolledRun) {
    EXPECT_EQ(SessionFrameDiff::overlapTrim({"a", "b", "c"}, {"b", "c", "d"}), (Frame{"d"}));
    EXPECT_EQ(SessionFrameDiff::overlapTrim({"x", "x"}, {"x", "x", "y"}), (Frame{"y"}));
    EXPECT_TRUE(SessionFrameDiff::overlapTrim({"a", "b", "c"}, {"b", "c"}).empty());
    EXPECT_EQ(SessionFrameDiff::overlapTrim({}, {"a"}), (Frame{"a"}));
    EXPECT_EQ(SessionFrameDiff::overlapTrim({"a"}, {"b", "a"}), (Frame{"b", "a"}));
}

} // namespace
