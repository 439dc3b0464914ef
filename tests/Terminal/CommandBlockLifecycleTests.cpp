// The block lifecycle driven the way the session drives it: marks, typed and reported command
// lines, and output tokens, with what it announces written down.
#include "Terminal/CommandBlockLifecycle.h"

#include "TerminalFeed.h"
#include "TerminalSessionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

using test::outputTexts;

class CommandBlockLifecycleTest : public ::testing::Test {
public:
    CommandBlockLifecycleTest()
        : blocks({[this] { announced.push_back("blocks"); }, [this] { announced.push_back("current"); },
                  [this](const Block& block) { announced.push_back("finished " + block.command); }}) {}

    // Output of the running block (or the AI chat's), recorded and published as one chunk.
    void show(const std::string& bytes) {
        test::feed(*this, bytes);
        blocks.publishRecordedOutput();
    }
    void handle(const AnsiToken& token) { blocks.record(token); }

    void startCommand(const std::string& typed) {
        blocks.promptStarted();
        blocks.inputStarted();
        blocks.commandSubmitted(typed);
        blocks.commandStarted(place);
    }

    const CommandBlockLifecycle::Place place{"/work/project", "main"};
    std::vector<std::string> announced;
    CommandBlockLifecycle blocks;
};

struct EndingRow {
    const char* name;
    std::function<void(CommandBlockLifecycle&)> end;
    BlockStatus status;
};

class CommandBlockEndings : public CommandBlockLifecycleTest, public ::testing::WithParamInterface<EndingRow> {};

TEST_P(CommandBlockEndings, BlockFinishesWithItsOutputStatusAndAnnouncement) {
    startCommand("make");
    show("compiling\r\nlinking\r\n");
    announced.clear();
    GetParam().end(blocks);

    EXPECT_FALSE(blocks.currentBlock());
    ASSERT_EQ(blocks.blocks().size(), 1u);
    const Block& block = blocks.blocks()[0];
    EXPECT_EQ(block.command, "make");
    EXPECT_EQ(block.workingDirectory, "/work/project");
    EXPECT_EQ(block.gitBranch, "main");
    EXPECT_EQ(block.status, GetParam().status);
    EXPECT_TRUE(block.finishedAt);
    EXPECT_EQ(outputTexts(block), (std::vector<std::string>{"compiling", "linking"}));
    // Last, and once: a cancel before it announces only its own change.
    ASSERT_GE(announced.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(announced.end() - 3, announced.end()),
              (std::vector<std::string>{"current", "blocks", "finished make"}));
    EXPECT_EQ(std::count(announced.begin(), announced.end(), "finished make"), 1);
    EXPECT_FALSE(blocks.recorderCursor());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CommandBlockEndings,
    ::testing::Values(
        EndingRow{"EndMarkWithCode", [](CommandBlockLifecycle& b) { b.commandEnded(2); }, BlockStatus::finished(2)},
        EndingRow{"NewPromptMeansInterrupted", [](CommandBlockLifecycle& b) { b.promptStarted(); },
                  BlockStatus::finished(0)},
        EndingRow{"ShellExit", [](CommandBlockLifecycle& b) { b.shellExited(3); }, BlockStatus::finished(3)},
        EndingRow{"CancelOutlastsTheEndMark",
                  [](CommandBlockLifecycle& b) {
                      b.cancelRunningCommand();
                      b.commandEnded(130);
                  },
                  BlockStatus::cancelled()},
        EndingRow{"ShellExitOverridesACancel",
                  [](CommandBlockLifecycle& b) {
                      b.cancelRunningCommand();
                      b.shellExited(130);
                  },
                  BlockStatus::finished(130)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CommandBlockLifecycleTest, RepeatedStartMarkOnlyNamesTheRunningBlock) {
    blocks.inputStarted();
    EXPECT_TRUE(blocks.commandStarted(place));
    const Uuid first = blocks.currentBlock()->id;
    EXPECT_EQ(blocks.currentBlock()->command, "");
    blocks.commandSubmitted("ls -la");
    EXPECT_FALSE(blocks.commandStarted(place));
    EXPECT_EQ(blocks.currentBlock()->id, first);
    EXPECT_EQ(blocks.currentBlock()->command, "ls -la");
    EXPECT_TRUE(blocks.blocks().empty());
}

TEST_F(CommandBlockLifecycleTest, ReportedCommandNamesTheRunningBlockOnceThenTheNext) {
    blocks.commandStarted(place);
    blocks.commandReported("first");
    blocks.commandReported("second");
    EXPECT_EQ(blocks.currentBlock()->command, "first");
    blocks.commandEnded(0);
    blocks.commandStarted(place);
    EXPECT_EQ(blocks.currentBlock()->command, "second");
}

TEST_F(CommandBlockLifecycleTest, OutputIsPublishedOnlyAfterSomethingWasRecorded) {
    EXPECT_FALSE(blocks.isCommandRunning());
    EXPECT_FALSE(blocks.publishRecordedOutput());
    startCommand("cat");
    EXPECT_TRUE(blocks.isCommandRunning());
    test::feed(*this, "ab\r\nc");
    announced.clear();
    EXPECT_TRUE(blocks.publishRecordedOutput());
    EXPECT_EQ(announced, std::vector<std::string>{"current"});
    EXPECT_EQ(outputTexts(*blocks.currentBlock()), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(blocks.recorderCursor(), (GridCursorPosition{1, 1}));
    EXPECT_FALSE(blocks.publishRecordedOutput());
}

TEST_F(CommandBlockLifecycleTest, AIChatBlockIsKeptButNeverAnnouncedAsACommand) {
    ASSERT_TRUE(blocks.startAIChatBlock(place));
    EXPECT_TRUE(blocks.isAIChatBlockActive());
    EXPECT_EQ(blocks.currentBlock()->command, CommandBlockLifecycle::kAIChatCommand);
    EXPECT_FALSE(blocks.startAIChatBlock(place));
    show("banner\r\n");
    blocks.promptStarted(); // a prompt does not end the chat's block
    ASSERT_TRUE(blocks.currentBlock());
    blocks.cancelRunningCommand();
    blocks.closeAIChatBlock();

    EXPECT_FALSE(blocks.isAIChatBlockActive());
    ASSERT_EQ(blocks.blocks().size(), 1u);
    EXPECT_EQ(blocks.blocks()[0].status, BlockStatus::finished(0));
    EXPECT_EQ(outputTexts(blocks.blocks()[0]), std::vector<std::string>{"banner"});
    EXPECT_EQ(std::count_if(announced.begin(), announced.end(), [](const std::string& a) { return a.starts_with("finished"); }), 0);
}

TEST_F(CommandBlockLifecycleTest, AIChatBlockWaitsForTheRunningCommand) {
    startCommand("sleep 9");
    EXPECT_FALSE(blocks.startAIChatBlock(place));
    EXPECT_FALSE(blocks.isAIChatBlockActive());
}

Block restoredBlock(bool restored) {
    Block block;
    block.status = BlockStatus::finished(0);
    block.isRestored = restored;
    return block;
}

TEST_F(CommandBlockLifecycleTest, RestoredBlocksSeedOnlyAnEmptyPane) {
    blocks.seedRestoredBlocks({restoredBlock(true), restoredBlock(true), restoredBlock(false), restoredBlock(true)});
    EXPECT_EQ(blocks.restoredBlockCount(), 2);
    blocks.seedRestoredBlocks({restoredBlock(true)});
    EXPECT_EQ(blocks.blocks().size(), 4u);
    EXPECT_EQ(announced, std::vector<std::string>{"blocks"});
}

TEST_F(CommandBlockLifecycleTest, BookmarkTogglesOnlyAKnownBlock) {
    startCommand("make");
    blocks.commandEnded(0);
    announced.clear();
    const Uuid id = blocks.blocks()[0].id;
    blocks.toggleBookmark(Uuid::random());
    EXPECT_TRUE(announced.empty());
    blocks.toggleBookmark(id);
    EXPECT_TRUE(blocks.blocks()[0].isBookmarked);
    blocks.toggleBookmark(id);
    EXPECT_FALSE(blocks.blocks()[0].isBookmarked);
    EXPECT_EQ(announced, (std::vector<std::string>{"blocks", "blocks"}));
}

} // namespace
} // namespace kelvra
