#include "Terminal/Block.h"

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelvra;

namespace {

Block sampleBlock(BlockStatus status) {
    Block block;
    block.command = "make test";
    block.workingDirectory = "/work/src";
    block.gitBranch = "main";
    block.startedAt = IsoDate::fromUnixSeconds(1700000000) + std::chrono::milliseconds(250);
    if (!status.isRunning())
        block.finishedAt = IsoDate::fromUnixSeconds(1700000042);
    block.status = status;
    block.outputLines = {StyledLine{{"ok", {}}}, StyledLine(), StyledLine{{"done", {}}}};
    block.truncatedLineCount = 7;
    block.isBookmarked = true;
    return block;
}

class BlockRoundTrip : public ::testing::TestWithParam<BlockStatus> {};

} // namespace

TEST_P(BlockRoundTrip, EveryStatusSurvivesTheStoreEncoding) {
    const Block block = sampleBlock(GetParam());
    const Block back = blockFromJson(Json::parse(encodeStoreJson(toJson(block))));
    EXPECT_EQ(back.id, block.id);
    EXPECT_EQ(back.command, block.command);
    EXPECT_EQ(back.workingDirectory, block.workingDirectory);
    EXPECT_EQ(back.gitBranch, block.gitBranch);
    EXPECT_EQ(back.startedAt, IsoDate::fromUnixSeconds(1700000000)); // whole seconds only
    EXPECT_EQ(back.finishedAt, block.finishedAt);
    EXPECT_EQ(back.status, block.status);
    ASSERT_EQ(back.outputLines.size(), 3u);
    EXPECT_EQ(back.plainOutput(), "ok\n\ndone");
    EXPECT_EQ(back.truncatedLineCount, 7);
    EXPECT_TRUE(back.isBookmarked);
    EXPECT_FALSE(back.isRestored);
}

INSTANTIATE_TEST_SUITE_P(Statuses, BlockRoundTrip,
                         ::testing::Values(BlockStatus::running(), BlockStatus::finished(0), BlockStatus::finished(-3),
                                           BlockStatus::cancelled()));

TEST(BlockJson, OptionalKeysOmittedAndStatusShape) {
    Block block = sampleBlock(BlockStatus::running());
    block.gitBranch.reset();
    const Json json = toJson(block);
    EXPECT_FALSE(json.contains("gitBranch"));
    EXPECT_FALSE(json.contains("finishedAt"));
    EXPECT_EQ(json["status"], Json::parse(R"({"running":{}})"));
    EXPECT_EQ(toJson(BlockStatus::finished(0)), Json::parse(R"({"finished":{"exitCode":0}})"));

    const Block back = blockFromJson(json);
    EXPECT_FALSE(back.gitBranch);
    EXPECT_FALSE(back.finishedAt);

    Json nulls = json;
    nulls["gitBranch"] = nullptr;
    nulls["finishedAt"] = nullptr;
    EXPECT_FALSE(blockFromJson(nulls).gitBranch);
}

TEST(BlockJson, StrictReading) {
    const Json good = toJson(sampleBlock(BlockStatus::finished(1)));
    auto without = [&](const char* key) {
        Json copy = good;
        copy.erase(key);
        return copy;
    };
    EXPECT_THROW(blockFromJson(without("isRestored")), DecodeError);
    EXPECT_THROW(blockFromJson(without("truncatedLineCount")), DecodeError);
    Json twoCases = good;
    twoCases["status"] = Json::parse(R"({"running":{},"cancelled":{}})");
    EXPECT_THROW(blockFromJson(twoCases), DecodeError);
    Json bigExit = good;
    bigExit["status"] = Json::parse(R"({"finished":{"exitCode":4294967296}})");
    EXPECT_THROW(blockFromJson(bigExit), DecodeError);
    Json extra = good;
    extra["somethingNew"] = 1;
    EXPECT_NO_THROW(blockFromJson(extra));
}

TEST(BlockDisplayDirectory, ShortensHomeAtComponentBoundary) {
    test::ScopedEnv home("HOME", "/Users/dev");
    Block block;
    for (auto [path, shown] : {std::pair{"/Users/dev/src", "~/src"}, {"/Users/dev", "~"}, {"/tmp", "/tmp"},
                               {"/Users/developer", "/Users/developer"}}) {
        block.workingDirectory = path;
        EXPECT_EQ(block.displayDirectory(), shown);
    }
}
