#include <gtest/gtest.h>

#include "Git/SourceControlStatus.h"

namespace kelvra {
namespace {

struct Counts {
    std::int64_t staged, unstaged, untracked, conflicted;
    bool operator==(const Counts&) const = default;
};

struct ClassifyCase {
    const char* name;
    char x, y;
    Counts counts;
};

SourceControlStatus statusFor(const std::vector<GitWorkingEntry>& entries, const std::string& message = "",
                              std::optional<std::string> branch = "main",
                              std::optional<SourceControlOperation> operation = std::nullopt,
                              std::optional<std::string> upstream = std::nullopt,
                              std::optional<std::string> mainBranch = std::nullopt) {
    const std::optional<std::string> none;
    return SourceControlStatus::from(
        {entries, message, branch, false, true, 0, 0, false, operation, none, upstream, mainBranch});
}

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, Counts) {
    const auto status = statusFor({{"f", GetParam().x, GetParam().y, std::nullopt}});
    EXPECT_EQ(
        (Counts{status.stagedCount, status.unstagedCount, status.untrackedCount, status.conflictedCount}),
        GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(Entries, ClassifyTest,
                         ::testing::Values(ClassifyCase{"ModifiedBoth", 'M', 'M', {1, 1, 0, 0}},
                                           ClassifyCase{"WorktreeOnly", ' ', 'M', {0, 1, 0, 0}},
                                           ClassifyCase{"AddedStaged", 'A', ' ', {1, 0, 0, 0}},
                                           ClassifyCase{"Untracked", '?', '?', {0, 0, 1, 0}},
                                           ClassifyCase{"BothUnmerged", 'U', 'U', {0, 0, 0, 1}},
                                           ClassifyCase{"BothAdded", 'A', 'A', {0, 0, 0, 1}},
                                           ClassifyCase{"BothDeleted", 'D', 'D', {0, 0, 0, 1}},
                                           ClassifyCase{"AddedByUs", 'A', 'U', {0, 0, 0, 1}},
                                           ClassifyCase{"AddedByThem", 'U', 'A', {0, 0, 0, 1}},
                                           ClassifyCase{"DeletedByUs", 'D', 'U', {0, 0, 0, 1}},
                                           ClassifyCase{"DeletedByThem", 'U', 'D', {0, 0, 0, 1}},
                                           ClassifyCase{"DeletedStaged", 'D', ' ', {1, 0, 0, 0}},
                                           ClassifyCase{"DeletedInWorktree", ' ', 'D', {0, 1, 0, 0}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SourceControlStatus, MessageAndBranch) {
    EXPECT_FALSE(statusFor({}, " \n\t ").hasMessage);
    EXPECT_TRUE(statusFor({}, " fix\n").hasMessage);
    EXPECT_FALSE(statusFor({}, "", "HEAD").hasBranch);
    EXPECT_FALSE(statusFor({}, "", std::nullopt).hasBranch);
    EXPECT_TRUE(statusFor({}, "", "feature").hasBranch);
}

TEST(SourceControlStatus, BusyFlags) {
    for (auto operation : {SourceControlOperation::commit, SourceControlOperation::commitAndPush,
                           SourceControlOperation::commitAndSync}) {
        const auto status = statusFor({}, "", "main", operation);
        EXPECT_TRUE(status.isCommitting);
        EXPECT_FALSE(status.isRemoteBusy);
    }
    for (auto operation : {SourceControlOperation::fetch, SourceControlOperation::pull,
                           SourceControlOperation::push, SourceControlOperation::stageAll}) {
        const auto status = statusFor({}, "", "main", operation);
        EXPECT_FALSE(status.isCommitting);
        EXPECT_TRUE(status.isRemoteBusy);
    }
    const auto idle = statusFor({});
    EXPECT_FALSE(idle.isCommitting || idle.isRemoteBusy);
}

TEST(SourceControlStatus, BaseRefLabel) {
    EXPECT_EQ(statusFor({}).baseRefLabel, "origin/main");
    EXPECT_EQ(statusFor({}, "", "main", std::nullopt, std::nullopt, "master").baseRefLabel, "origin/master");
    EXPECT_EQ(statusFor({}, "", "main", std::nullopt, "upstream/dev", "master").baseRefLabel, "upstream/dev");
}

} // namespace
} // namespace kelvra
