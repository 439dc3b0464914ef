#include "Crew/CrewRateLimiter.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Verdict = CrewRateLimiter::Verdict;
using Kind = Verdict::Kind;

const Date kStart = *IsoDate::parse("2025-01-01T00:00:00Z");
const Uuid kWorkspace = *Uuid::parse("00000000-0000-4000-8000-0000000000aa");
const Uuid kSender = *Uuid::parse("00000000-0000-4000-8000-000000000001");

const Verdict kAllowed{Kind::allowed, 0};

// The sender's twelve messages of the minute, all at `at`.
void fillSender(CrewRateLimiter& limiter, Date at, const Uuid& sender = kSender) {
    for (std::size_t i = 0; i < CrewRateLimiter::kSenderLimit; ++i)
        ASSERT_EQ(limiter.registerMessage(sender, kWorkspace, at), kAllowed);
}

struct RetryCase {
    const char* name;
    std::chrono::milliseconds later; // after the sender's full minute began
    Verdict expected;
};

class CrewRateLimiterRetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(CrewRateLimiterRetryTest, ThirteenthMessageOfTheMinute) {
    CrewRateLimiter limiter;
    fillSender(limiter, kStart);
    EXPECT_EQ(limiter.registerMessage(kSender, kWorkspace, kStart + GetParam().later), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ages, CrewRateLimiterRetryTest,
    ::testing::Values(RetryCase{"AtOnce", 0ms, {Kind::senderLimited, 60}},
                      RetryCase{"WholeSeconds", 30s, {Kind::senderLimited, 30}},
                      RetryCase{"RoundsUp", 30200ms, {Kind::senderLimited, 30}},
                      RetryCase{"AtLeastOneSecond", 59999ms, {Kind::senderLimited, 1}},
                      RetryCase{"ExactlySixtySecondsOldNoLongerCounts", 60s, kAllowed}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewRateLimiter, SendersAreCountedApart) {
    CrewRateLimiter limiter;
    fillSender(limiter, kStart);
    const Uuid other = *Uuid::parse("00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(limiter.registerMessage(other, kWorkspace, kStart), kAllowed);
    EXPECT_EQ(limiter.registerMessage(kSender, kWorkspace, kStart).kind, Kind::senderLimited);
}

TEST(CrewRateLimiter, WorkspaceHourHoldsTwoHundredForty) {
    CrewRateLimiter limiter;
    for (std::size_t i = 0; i < CrewRateLimiter::kWorkspaceLimit; ++i)
        ASSERT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart + 10s), kAllowed);
    EXPECT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart + 1000s), (Verdict{Kind::workspaceLimited, 2610}));
    EXPECT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart + 3609500ms),
              (Verdict{Kind::workspaceLimited, 1}));
    const Uuid otherWorkspace = Uuid::random();
    EXPECT_EQ(limiter.registerMessage(Uuid::random(), otherWorkspace, kStart + 1000s), kAllowed);
    EXPECT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart + 3610s), kAllowed);
}

TEST(CrewRateLimiter, WorkspaceLimitIsReportedFirst) {
    CrewRateLimiter limiter;
    for (std::size_t i = 0; i < CrewRateLimiter::kWorkspaceLimit - CrewRateLimiter::kSenderLimit; ++i)
        ASSERT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart), kAllowed);
    fillSender(limiter, kStart + 100s);
    EXPECT_EQ(limiter.registerMessage(kSender, kWorkspace, kStart + 110s), (Verdict{Kind::workspaceLimited, 3490}));
}

TEST(CrewRateLimiter, RefusedMessagesAreNotCounted) {
    CrewRateLimiter limiter;
    fillSender(limiter, kStart);
    for (int second = 10; second < 60; second += 10)
        ASSERT_EQ(limiter.registerMessage(kSender, kWorkspace, kStart + std::chrono::seconds(second)).kind,
                  Kind::senderLimited);
    // A minute after the first twelve the window is empty again, refusals included.
    fillSender(limiter, kStart + 60s);
    EXPECT_EQ(limiter.registerMessage(kSender, kWorkspace, kStart + 60s), (Verdict{Kind::senderLimited, 60}));

    // The workspace counted 24 messages, not 30: 216 more fit in its hour.
    for (std::size_t i = 0; i < CrewRateLimiter::kWorkspaceLimit - 24; ++i)
        ASSERT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart + 61s), kAllowed);
    EXPECT_EQ(limiter.registerMessage(Uuid::random(), kWorkspace, kStart + 61s).kind, Kind::workspaceLimited);
}

} // namespace
} // namespace kelvra
