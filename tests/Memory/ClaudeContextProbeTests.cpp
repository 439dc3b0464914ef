#include "Memory/ClaudeContextProbe.h"

#include "TranscriptFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Probe = ClaudeContextProbe;

// One transcript line of a reply; `usage` is the message's usage object.
std::string replyLine(const nlohmann::json& usage, const std::optional<std::string>& model = "claude-sonnet-4",
                      const std::optional<std::string>& timestamp = "2025-03-04T17:05:09.123Z",
                      bool sidechain = false) {
    nlohmann::json line = {{"type", "assistant"}, {"isSidechain", sidechain}};
    nlohmann::json message = {{"role", "assistant"}, {"usage", usage}};
    if (model)
        message["model"] = *model;
    line["message"] = message;
    if (timestamp)
        line["timestamp"] = *timestamp;
    return line.dump();
}

nlohmann::json usageOf(std::int64_t input, std::int64_t creation, std::int64_t read) {
    return {{"input_tokens", input}, {"output_tokens", 300}, {"cache_creation_input_tokens", creation},
            {"cache_read_input_tokens", read}};
}

Date at(std::int64_t unixSeconds) { return Date(std::chrono::seconds(unixSeconds)); }

void setModified(const fs::path& file, Date when) { ASSERT_TRUE(test::setModified(file, when)); }

struct ReplyRow {
    std::string name;
    std::string tail;
    std::optional<Probe::LatestReply> expected;
};

class LatestReply : public testing::TestWithParam<ReplyRow> {};

TEST_P(LatestReply, TakesTheNewestCountedReply) {
    EXPECT_EQ(Probe::latestContextTokens(GetParam().tail), GetParam().expected);
}

const Date kStamp = *Probe::parseTimestamp(std::string("2025-03-04T17:05:09.123Z"));

INSTANTIATE_TEST_SUITE_P(
    Transcripts, LatestReply,
    testing::Values(
        ReplyRow{"FlatCacheCreation", replyLine(usageOf(12, 2000, 40000)), Probe::LatestReply{42012, "claude-sonnet-4", kStamp}},
        ReplyRow{"SplitCacheCreationWins",
                 replyLine({{"input_tokens", 10}, {"output_tokens", 1}, {"cache_creation_input_tokens", 1200},
                            {"cache_creation", {{"ephemeral_5m_input_tokens", 1000}, {"ephemeral_1h_input_tokens", 500}}}}),
                 Probe::LatestReply{1510, "claude-sonnet-4", kStamp}},
        ReplyRow{"EmptySplitFallsBackToFlat",
                 replyLine({{"input_tokens", 10}, {"output_tokens", 1}, {"cache_creation_input_tokens", 1200},
                            {"cache_creation", {{"ephemeral_5m_input_tokens", 0}}}}),
                 Probe::LatestReply{1210, "claude-sonnet-4", kStamp}},
        ReplyRow{"SidechainPassedOver",
                 replyLine(usageOf(5, 0, 0)) + "\n" + replyLine(usageOf(900, 0, 0), "other", std::nullopt, true) + "\n",
                 Probe::LatestReply{5, "claude-sonnet-4", kStamp}},
        ReplyRow{"ZeroTotalPassedOver", replyLine(usageOf(7, 0, 0)) + "\n" + replyLine(usageOf(0, 0, 0)),
                 Probe::LatestReply{7, "claude-sonnet-4", kStamp}},
        ReplyRow{"SyntheticModelHasNoModel", replyLine(usageOf(3, 0, 0), "<synthetic>"),
                 Probe::LatestReply{3, std::nullopt, kStamp}},
        ReplyRow{"MissingOutputCountPassedOver",
                 replyLine(usageOf(4, 0, 0)) + "\n" + replyLine({{"input_tokens", 99}}),
                 Probe::LatestReply{4, "claude-sonnet-4", kStamp}},
        ReplyRow{"SpaceAfterColonPassedOver",
                 R"({"message":{"usage": {"input_tokens":50,"output_tokens":1}}})",
                 std::nullopt},
        ReplyRow{"NoTimestamp", replyLine(usageOf(8, 0, 0), "m", std::nullopt),
                 Probe::LatestReply{8, "m", std::nullopt}},
        ReplyRow{"MalformedLineTriesOlder", replyLine(usageOf(6, 0, 0)) + "\n{\"usage\":{broken",
                 Probe::LatestReply{6, "claude-sonnet-4", kStamp}},
        ReplyRow{"FractionsDropped",
                 replyLine({{"input_tokens", 10.9}, {"output_tokens", 1}, {"cache_read_input_tokens", 2.5}}),
                 Probe::LatestReply{12, "claude-sonnet-4", kStamp}},
        ReplyRow{"NothingUsable", "{\"type\":\"user\"}\n\n", std::nullopt}),
    [](const auto& row) { return row.param.name; });

TEST(ClaudeContextProbeTimestamps, ReadsInternetDatesWithAndWithoutFractions) {
    EXPECT_EQ(Probe::parseTimestamp(std::string("2025-03-04T17:05:09Z")), at(1741107909));
    EXPECT_EQ(Probe::parseTimestamp(std::string("2025-03-04T17:05:09.5Z")), at(1741107909) + 500ms);
    EXPECT_EQ(Probe::parseTimestamp(std::string("2025-03-04T18:05:09+01:00")), at(1741107909));
    EXPECT_EQ(Probe::parseTimestamp(std::nullopt), std::nullopt);
    EXPECT_EQ(Probe::parseTimestamp(std::string("2025-03-04 17:05:09")), std::nullopt);
    EXPECT_EQ(Probe::parseTimestamp(std::string("2025-02-30T17:05:09Z")), std::nullopt);
}

TEST(ClaudeContextProbeNames, OneDashPerCharacterThatIsNotAsciiAlphanumeric) {
    EXPECT_EQ(Probe::projectDirectoryName("/Users/dev/my_app.beta"), "-Users-dev-my-app-beta");
    EXPECT_EQ(Probe::projectDirectoryName("/tmp/a--b"), "-tmp-a--b");
    // "ü" precomposed, "é" as e and a combining accent, and a flag of two code points: one each.
    EXPECT_EQ(Probe::projectDirectoryName("/home/j\u00fcrgen/cafe\u0301/\U0001F1E9\U0001F1EA"),
              "-home-j-rgen-caf---");
}

struct RootsRow {
    std::string name;
    Probe::Environment environment;
    std::vector<std::string> existing; // folders given a "projects" folder, relative to home
    std::vector<std::string> expected; // relative to home
};

class ProjectRoots : public testing::TestWithParam<RootsRow> {};

TEST_P(ProjectRoots, ListsTheConfigurationFoldersThatHoldProjects) {
    test::TempDir home("kelvra-claude-home");
    for (const std::string& folder : GetParam().existing)
        fs::create_directories(home.path() / folder / "projects");
    Probe::Environment environment;
    for (const auto& [name, value] : GetParam().environment) {
        std::string expanded = value;
        for (std::size_t at = expanded.find("$H"); at != std::string::npos; at = expanded.find("$H"))
            expanded.replace(at, 2, home.path().string());
        environment[name] = expanded;
    }
    std::vector<std::string> roots;
    for (const fs::path& root : Probe::claudeProjectRoots(environment, home.path()))
        roots.push_back(fs::relative(root, home.path()).string());
    EXPECT_EQ(roots, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ProjectRoots,
    testing::Values(
        RootsRow{"Defaults", {}, {".config/claude", ".claude"}, {".config/claude", ".claude"}},
        RootsRow{"DefaultsMissingOne", {}, {".claude"}, {".claude"}},
        RootsRow{"ConfigDirList",
                 {{"CLAUDE_CONFIG_DIR", " $H/one , ,$H/two/projects,"}},
                 {"one", "two", ".claude"},
                 {"one", "two"}},
        RootsRow{"ConfigDirTilde", {{"CLAUDE_CONFIG_DIR", "~/one"}}, {"one", ".claude"}, {"one"}},
        RootsRow{"ConfigDirOnlySpaces", {{"CLAUDE_CONFIG_DIR", "  \n "}}, {".claude"}, {".claude"}},
        RootsRow{"ConfigDirDuplicates", {{"CLAUDE_CONFIG_DIR", "$H/one,$H/x/../one"}}, {"one", "x"}, {"one"}},
        RootsRow{"XdgConfigHome", {{"XDG_CONFIG_HOME", "$H/xdg"}}, {"xdg/claude", ".config/claude", ".claude"},
                 {"xdg/claude", ".claude"}}),
    [](const auto& row) { return row.param.name; });

class TranscriptFolder : public testing::Test {
protected:
    // A transcript of the working directory under the root `root` (relative to home).
    fs::path writeTranscript(const std::string& root, const std::string& name, const std::string& text, Date modified) {
        const fs::path file = home.write(fs::path(root) / "projects" / Probe::projectDirectoryName(cwd) / name, text);
        setModified(file, modified);
        return file;
    }
    Probe probe() {
        return Probe([this] { return environment; }, [this] { return home.path(); });
    }

    test::TempDir home{"kelvra-claude-home"};
    Probe::Environment environment;
    std::string cwd = "/work/my_app.beta";
    Date now = at(1'800'000'000);
};

TEST_F(TranscriptFolder, EstimatesFromTheNewestTranscriptOfAllRoots) {
    writeTranscript(".config/claude", "a.jsonl", replyLine(usageOf(100, 0, 0)), now - 20s);
    writeTranscript(".claude", "b.jsonl", replyLine(usageOf(200, 0, 0), "m", std::nullopt), now - 10s);
    writeTranscript(".claude", "c.txt", replyLine(usageOf(300, 0, 0)), now - 1s);
    Probe subject = probe();
    const auto estimate = subject.estimate(cwd, now);
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->tokens, 200);
    EXPECT_EQ(estimate->model, "m");
    // No timestamp in the reply: the transcript's modification time.
    EXPECT_EQ(estimate->messageDate, now - 10s);
}

TEST_F(TranscriptFolder, ReadsOnlyTranscriptsModifiedWithinTheHour) {
    writeTranscript(".claude", "a.jsonl", replyLine(usageOf(100, 0, 0)), now - 3599s);
    Probe fresh = probe();
    EXPECT_TRUE(fresh.estimate(cwd, now));
    Probe stale = probe();
    EXPECT_EQ(stale.estimate(cwd, now + 1s), std::nullopt);
}

TEST_F(TranscriptFolder, AnswersFromItsSlotForTenSecondsAndNeverRereadsAnUnchangedFile) {
    const fs::path file = writeTranscript(".claude", "a.jsonl", replyLine(usageOf(100, 0, 0)), now - 5s);
    Probe subject = probe();
    EXPECT_EQ(subject.estimate(cwd, now)->tokens, 100);
    EXPECT_EQ(subject.transcriptReads(), 1u);
    // Changed within the slot's 10 s: the first answer stands, nothing is read.
    std::ofstream(file) << replyLine(usageOf(150, 0, 0));
    setModified(file, now - 5s); // same time to the millisecond
    EXPECT_EQ(subject.estimate(cwd, now + 9s)->tokens, 100);
    // Slot expired, file time unchanged: same answer, still no read.
    EXPECT_EQ(subject.estimate(cwd, now + 10s)->tokens, 100);
    EXPECT_EQ(subject.transcriptReads(), 1u);
    // A new modification time: read again.
    setModified(file, now + 11s);
    EXPECT_EQ(subject.estimate(cwd, now + 21s)->tokens, 150);
    EXPECT_EQ(subject.transcriptReads(), 2u);
}

TEST_F(TranscriptFolder, LooksForMissingRootsAgainOnlyAfterTenSeconds) {
    Probe subject = probe();
    EXPECT_EQ(subject.estimate(cwd, now), std::nullopt);
    writeTranscript(".claude", "a.jsonl", replyLine(usageOf(100, 0, 0)), now);
    EXPECT_EQ(subject.estimate("/elsewhere", now + 9s), std::nullopt);
    EXPECT_EQ(subject.estimate(cwd, now + 10s)->tokens, 100);
}

TEST(ClaudeContextProbeTail, ReadsFromTheFirstWholeLineOfALongFile) {
    test::TempDir dir;
    const std::string older = replyLine(usageOf(1, 0, 0));
    const std::string newer = replyLine(usageOf(2, 0, 0));
    // The cut falls inside `older`: the tail starts at the line after it.
    const std::string filler(Probe::tailBytes - newer.size() - 1 - 10, 'x');
    const fs::path file = dir.write("long.jsonl", older + "\n" + filler + "\n" + newer + "\n");
    const auto tail = Probe::readTail(file, Probe::tailBytes);
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, filler + "\n" + newer + "\n");
    EXPECT_EQ(Probe::latestContextTokens(*tail)->tokens, 2);

    const fs::path small = dir.write("small.jsonl", older);
    EXPECT_EQ(Probe::readTail(small, Probe::tailBytes), older);

    const fs::path oneLine = dir.write("oneline.jsonl", std::string(Probe::tailBytes + 5, 'y'));
    EXPECT_EQ(Probe::readTail(oneLine, Probe::tailBytes), std::nullopt);
    EXPECT_EQ(Probe::readTail(dir.write("empty.jsonl", ""), 10), std::nullopt);
    EXPECT_EQ(Probe::readTail(dir.path() / "missing.jsonl", 10), std::nullopt);
    EXPECT_EQ(Probe::readTail(dir.write("bad.jsonl", "a\xff"), 10), "a\xEF\xBF\xBD");
}

} // namespace
} // namespace kelvra
