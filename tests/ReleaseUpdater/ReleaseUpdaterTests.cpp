// The release updater over a temporary install tree with the release feed scripted: when it is
// enabled, its timers, and how a check's answer moves its phase.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "Bundle/ApplicationBundle.h"
#include "ReleaseUpdater/ReleaseUpdater.h"
#include "support/InstalledBuildTree.h"
#include "support/ManualScheduler.h"
#include "support/QtWait.h"
#include "support/ScriptedReleaseFeed.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::BuildRecord;
using O = ReleaseCheckOutcome;
using PhaseKind = ReleaseUpdater::Phase::Kind;

const PendingRelease kNewer{"1.5", "v1.5.0", QUrl(QStringLiteral("https://example.invalid/v1.5.0")), "Kelvra.dmg", 1024};

// Runs a check to its end on the event loop.
O checkNowAndWait(ReleaseUpdater& updater) {
    std::optional<O> outcome;
    QCoro::connect(updater.checkNow(), &updater, [&](const O& answer) { outcome = answer; });
    EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(O::AlreadyBusy{});
}

class UpdaterTest : public testing::Test {
protected:
    std::unique_ptr<ReleaseUpdater> updater(const std::string& bundleName = "KelvraIDE.app",
                                            const BuildRecord& running = {"100", "aaa111", "1.4.1"},
                                            bool withFeed = true) {
        m_tree = std::make_unique<test::InstalledBuildTree>(running, bundleName);
        return std::make_unique<ReleaseUpdater>(
            ReleaseUpdater::Configuration{},
            ApplicationBundle(QString::fromStdString(m_tree->launcher().string())),
            withFeed ? feed.check() : ReleaseUpdater::FeedCheck{}, scheduler);
    }

    test::ScriptedReleaseFeed feed{O::UpToDate{"1.4.1"}};
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();

private:
    std::unique_ptr<test::InstalledBuildTree> m_tree;
};

struct DisabledRow {
    std::string name;
    std::string bundleName;
    BuildRecord running;
    bool withFeed;
};

class DisabledUpdater : public UpdaterTest, public testing::WithParamInterface<DisabledRow> {};

TEST_P(DisabledUpdater, SchedulesNothingAndAnswersDisabledWithoutAskingTheFeed) {
    const auto subject = updater(GetParam().bundleName, GetParam().running, GetParam().withFeed);
    EXPECT_FALSE(subject->isEnabled());
    subject->start();
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    EXPECT_EQ(checkNowAndWait(*subject),
              O(O::Disabled{"Updates apply to installed builds — run scripts/install_apps"}));
    EXPECT_EQ(feed.asked, 0);
    EXPECT_EQ(subject->phase().kind, PhaseKind::idle);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DisabledUpdater,
    testing::Values(DisabledRow{"NoFeedCheckYet", "KelvraIDE.app", {"100", "aaa111", "1.4.1"}, false},
                    DisabledRow{"NotInstalled", "KelvraIDE", {"100", "aaa111", "1.4.1"}, true},
                    DisabledRow{"NoShortVersion", "KelvraIDE.app", {"100", "aaa111", {}}, true},
                    DisabledRow{"VersionThatDoesNotParse", "KelvraIDE.app", {"100", "aaa111", "nightly"}, true}),
    [](const auto& row) { return row.param.name; });

TEST_F(UpdaterTest, ChecksTwentySecondsAfterStartThenHourlyAndStartsOnce) {
    const auto subject = updater();
    ASSERT_TRUE(subject->isEnabled());
    subject->start();
    subject->start();
    scheduler->advance(20s - 1ms);
    EXPECT_EQ(feed.asked, 0);
    scheduler->advance(1ms);
    EXPECT_TRUE(test::waitUntil([&] { return feed.asked == 1; }));
    scheduler->advance(3600s - 20s);
    EXPECT_TRUE(test::waitUntil([&] { return feed.asked == 2; }));
    scheduler->advance(3600s);
    EXPECT_TRUE(test::waitUntil([&] { return feed.asked == 3; }));
    EXPECT_EQ(subject->phase().kind, PhaseKind::upToDate);
    EXPECT_TRUE(subject->lastChecked());
}

TEST_F(UpdaterTest, ACheckUnderWayTurnsTheNextAwayWithoutAskingAgain) {
    const auto subject = updater();
    feed.hold();
    std::optional<O> first;
    QCoro::connect(subject->checkNow(), subject.get(), [&](const O& answer) { first = answer; });
    EXPECT_EQ(subject->phase().kind, PhaseKind::checking);
    EXPECT_EQ(checkNowAndWait(*subject), O(O::AlreadyBusy{}));
    feed.answer(O::Available{kNewer, "the release has no DMG attached"});
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(*first, O(O::Available{kNewer, "the release has no DMG attached"}));
    EXPECT_EQ(feed.asked, 1);
}

struct PhaseRow {
    std::string name;
    std::vector<O> answers; // one check each, in order
    ReleaseUpdater::Phase after;
};

class PhaseAfterChecks : public UpdaterTest, public testing::WithParamInterface<PhaseRow> {};

TEST_P(PhaseAfterChecks, EachAnswerLeavesItsPhase) {
    const auto subject = updater();
    for (const O& answer : GetParam().answers) {
        feed.answer(answer);
        EXPECT_EQ(checkNowAndWait(*subject), answer);
    }
    EXPECT_EQ(subject->phase(), GetParam().after);
}

const O kFeedDown = O::CheckFailed{"The Internet connection appears to be offline."};

INSTANTIATE_TEST_SUITE_P(
    Answers, PhaseAfterChecks,
    testing::Values(
        PhaseRow{"UpToDate", {O::UpToDate{"1.4.1"}}, {PhaseKind::upToDate, {}, {}, {}}},
        PhaseRow{"FeedDownFromIdle", {kFeedDown}, {}},
        PhaseRow{"FeedDownAfterUpToDate", {O::UpToDate{"1.4.1"}, kFeedDown}, {}},
        PhaseRow{"FeedDownKeepsAnAvailableRelease",
                 {O::Available{kNewer, "the release has no DMG attached"}, kFeedDown},
                 {PhaseKind::available, kNewer, "the release has no DMG attached", {}}},
        PhaseRow{"FeedDownKeepsAFailedRelease", {O::Failed{kNewer, "The signature does not match."}, kFeedDown},
                 {PhaseKind::failed, kNewer, "The signature does not match.", {}}},
        PhaseRow{"Downloading", {O::Downloading{kNewer}}, {PhaseKind::downloading, kNewer, {}, {}}}),
    [](const auto& row) { return row.param.name; });

TEST_F(UpdaterTest, AStagedReleaseIsAnnouncedOnceAndEndsAllChecking) {
    const auto subject = updater();
    std::vector<PendingRelease> staged;
    subject->setOnStaged([&](const PendingRelease& release) { staged.push_back(release); });
    subject->start();
    feed.answer(O::Staged{kNewer});
    EXPECT_EQ(checkNowAndWait(*subject), O(O::Staged{kNewer}));
    EXPECT_EQ(checkNowAndWait(*subject), O(O::Staged{kNewer}));
    scheduler->advance(2 * 3600s);
    QCoreApplication::processEvents();
    EXPECT_EQ(feed.asked, 1);
    EXPECT_EQ(staged, std::vector<PendingRelease>{kNewer});
}

} // namespace
} // namespace kelvra
