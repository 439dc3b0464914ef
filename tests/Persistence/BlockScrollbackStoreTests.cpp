#include "Persistence/BlockScrollbackStore.h"

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

Block finishedBlock(int n, std::size_t outputBytes = 0) {
    Block block;
    block.command = "echo " + std::to_string(n);
    block.workingDirectory = "/tmp";
    block.startedAt = IsoDate::fromUnixSeconds(1700000000 + n);
    block.finishedAt = IsoDate::fromUnixSeconds(1700000001 + n);
    block.status = BlockStatus::finished(n % 3);
    if (outputBytes)
        block.outputLines.push_back(StyledLine{{std::string(outputBytes, 'x'), {}}});
    return block;
}

std::vector<Block> finishedBlocks(int count) {
    std::vector<Block> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(finishedBlock(i));
    return blocks;
}

class ScrollbackStore : public ::testing::Test {
protected:
    test::TempDir dir;
    BlockScrollbackStore store{dir.path() / "sessions"};
    Uuid pane = Uuid::random();
};

} // namespace

TEST_F(ScrollbackStore, KeepsNewestHundredAndMarksThemRestored) {
    store.save(pane, finishedBlocks(150));
    const auto loaded = store.load(pane);
    ASSERT_EQ(loaded.size(), 100u);
    EXPECT_EQ(loaded.front().command, "echo 50");
    EXPECT_EQ(loaded.back().command, "echo 149");
    EXPECT_TRUE(std::all_of(loaded.begin(), loaded.end(), [](const Block& b) { return b.isRestored; }));
    EXPECT_EQ(store.fileFor(pane).filename(), "blocks-" + pane.toString() + ".json");
}

TEST_F(ScrollbackStore, RunningBlocksAreNeverWrittenAndEmptyDeletes) {
    std::vector<Block> blocks = finishedBlocks(2);
    Block running;
    running.command = "sleep 100";
    blocks.push_back(running);
    store.save(pane, blocks);
    EXPECT_EQ(store.load(pane).size(), 2u);

    store.save(pane, {running});
    EXPECT_FALSE(fs::exists(store.fileFor(pane)));
    store.save(pane, finishedBlocks(1));
    store.save(pane, {});
    EXPECT_FALSE(fs::exists(store.fileFor(pane)));
}

TEST_F(ScrollbackStore, ShrinksOldestFirstUnderTheByteCap) {
    BlockScrollbackStore small(dir.path() / "sessions", 6000);
    std::vector<Block> blocks = {finishedBlock(1, 2000), finishedBlock(2, 2000), finishedBlock(3, 2000)};
    small.save(pane, blocks);
    const auto loaded = small.load(pane);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].command, "echo 2");
    EXPECT_LE(fs::file_size(small.fileFor(pane)), 6000u);

    // A newest block too large on its own leaves the earlier file untouched.
    const std::string before = test::readFile(small.fileFor(pane));
    small.save(pane, {finishedBlock(4, 8000)});
    EXPECT_EQ(test::readFile(small.fileFor(pane)), before);
}

TEST_F(ScrollbackStore, DropsAQuarterPerRound) {
    // 8 blocks of ~600 bytes under a cap that fits 5: rounds drop 2 (8 -> 6) then 1 (6 -> 5).
    std::vector<Block> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(finishedBlock(i, 600));
    const std::size_t oneBlock = store.encodedFile({blocks[0]})->size();
    const std::size_t fiveBlocks = store.encodedFile({blocks.begin(), blocks.begin() + 5})->size();
    BlockScrollbackStore capped(dir.path(), std::int64_t(fiveBlocks + oneBlock / 2));
    capped.save(pane, blocks);
    const auto loaded = capped.load(pane);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded.front().command, "echo 3");
}

TEST_F(ScrollbackStore, FinishedWithoutFinishTimeIsWrittenButNotRestored) {
    Block block = finishedBlock(1);
    block.finishedAt.reset();
    store.save(pane, {block, finishedBlock(2)});
    const auto loaded = store.load(pane);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].command, "echo 2");
}

struct BadFile {
    const char* name;
    std::string content;
};

class UnusableScrollbackFile : public ScrollbackStore, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnusableScrollbackFile, ReadsEmptyAndIsSetAside) {
    fs::create_directories(store.directory());
    const fs::path file = store.fileFor(pane);
    { std::ofstream(file) << GetParam().content; }
    EXPECT_TRUE(store.load(pane).empty());
    EXPECT_FALSE(fs::exists(file));
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(store.directory()))
        setAside = setAside || (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-") &&
                                test::readFile(entry.path()) == GetParam().content);
    EXPECT_TRUE(setAside);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableScrollbackFile,
                         ::testing::Values(BadFile{"Truncated", "{\"blocks\" : ["},
                                           BadFile{"NewerVersion", R"({"blocks":[],"version":2})"},
                                           BadFile{"MissingVersion", R"({"blocks":[]})"},
                                           BadFile{"BadBlock", R"({"blocks":[{"id":"x"}],"version":1})"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScrollbackStore, OversizedFileIsSetAside) {
    BlockScrollbackStore small(store.directory(), 100);
    fs::create_directories(store.directory());
    { std::ofstream(small.fileFor(pane)) << std::string(200, ' '); }
    EXPECT_TRUE(small.load(pane).empty());
    EXPECT_FALSE(fs::exists(small.fileFor(pane)));
}

TEST_F(ScrollbackStore, FileHoldingOnlyARunningBlockLoadsEmptyAndStays) {
    fs::create_directories(store.directory());
    Block running;
    running.command = "top";
    const Json doc{{"version", 1}, {"blocks", Json::array({toJson(running)})}};
    { std::ofstream(store.fileFor(pane)) << doc.dump(); }
    EXPECT_TRUE(store.load(pane).empty());
    EXPECT_TRUE(fs::exists(store.fileFor(pane)));
}

TEST_F(ScrollbackStore, PruneRemovesOnlyOrphans) {
    const Uuid kept = Uuid::random();
    store.save(kept, finishedBlocks(1));
    store.save(pane, finishedBlocks(1));
    std::string lower = Uuid::random().toString();
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const auto dirPath = store.directory();
    for (const std::string& name : {"blocks-" + lower + ".json", std::string("blocks-notauuid.json"),
                                   "." + store.fileFor(kept).filename().string() + ".tmp", std::string("other.json")})
        std::ofstream(dirPath / name) << "{}";

    store.pruneOrphans({kept});
    EXPECT_TRUE(fs::exists(store.fileFor(kept)));
    EXPECT_FALSE(fs::exists(store.fileFor(pane)));
    EXPECT_FALSE(fs::exists(dirPath / ("blocks-" + lower + ".json")));
    EXPECT_TRUE(fs::exists(dirPath / "blocks-notauuid.json"));
    EXPECT_TRUE(fs::exists(dirPath / ("." + store.fileFor(kept).filename().string() + ".tmp")));
    EXPECT_TRUE(fs::exists(dirPath / "other.json"));

    BlockScrollbackStore missing(dir.path() / "nowhere");
    missing.pruneOrphans({}); // nothing to list, nothing happens
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

TEST_F(ScrollbackStore, FileIsTheStoreByteForm) {
    store.save(pane, finishedBlocks(1));
    const std::string text = test::readFile(store.fileFor(pane));
    EXPECT_TRUE(text.starts_with("{\n  \"blocks\" : [\n"));
    EXPECT_NE(text.find("\"version\" : 1\n}"), std::string::npos);
    EXPECT_NE(text.find("\"startedAt\" : \"2023-11-14T22:13:20Z\""), std::string::npos);
}
