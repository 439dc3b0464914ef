#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Updates/UpdateMonitor.h"
#include "support/ManualScheduler.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Kind = UpdateMonitor::CheckResult::Kind;

std::string plistOf(const BuildInfo& build) {
    std::string entries = "<key>CFBundleVersion</key><string>" + build.stamp.toStdString() + "</string>";
    if (build.hash)
        entries += "<key>KelvraBuildHash</key><string>" + build.hash->toStdString() + "</string>";
    if (build.version)
        entries += "<key>CFBundleShortVersionString</key><string>" + build.version->toStdString() + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + entries +
           "</dict>\n</plist>\n";
}

const BuildInfo kRunningBuild{"100", "aaa111", "1.4.1"};
const BuildInfo kNewBuild{"101", "bbb222", "1.4.2"};
const BuildInfo kOtherBuild{"102", "ccc333", "1.4.3"};
const BuildInfo kRunningWithOtherHash{"100", "fff999", "1.4.1"};

// What an install leaves at the record's place at one moment.
struct OnDisk {
    std::optional<BuildInfo> build; // nothing: the file is missing
    std::string garbage;            // when not empty: these bytes instead of a record
};

// A temporary installed build whose Info.plist the test replaces like an install does (written
// aside, then renamed over the old one), polled on a manual clock.
class InstalledBuildFixture {
public:
    explicit InstalledBuildFixture(const std::string& bundleName = "KelvraIDE.app")
        : m_bundle(m_dir.path() / bundleName), m_plist(m_bundle / "Contents/Info.plist") {
        fs::create_directories(m_plist.parent_path());
        put({kRunningBuild, {}});
    }

    void put(const OnDisk& disk) const {
        if (!disk.build && disk.garbage.empty()) {
            fs::remove(m_plist);
            return;
        }
        const fs::path aside = m_plist.parent_path() / ".Info.plist.new";
        m_dir.write(aside.lexically_relative(m_dir.path()), disk.garbage.empty() ? plistOf(*disk.build) : disk.garbage);
        fs::rename(aside, m_plist);
    }

    QString bundlePath() const { return QString::fromStdString(m_bundle.string()); }
    std::unique_ptr<UpdateMonitor> monitor() const {
        return std::make_unique<UpdateMonitor>(bundlePath(), m_scheduler);
    }
    void poll() const { m_scheduler->advance(UpdateMonitor::pollInterval); }
    test::ManualScheduler& scheduler() const { return *m_scheduler; }

private:
    test::TempDir m_dir{"kelvra-update"};
    fs::path m_bundle;
    fs::path m_plist;
    std::shared_ptr<test::ManualScheduler> m_scheduler = std::make_shared<test::ManualScheduler>();
};

struct PollStep {
    OnDisk disk;
    std::optional<BuildInfo> available; // after the poll
};

struct PollRow {
    std::string name;
    std::vector<PollStep> steps;
};

class UpdateMonitorPollTest : public testing::TestWithParam<PollRow> {};

TEST_P(UpdateMonitorPollTest, PublishesADifferingBuildOnlyOnTheSecondEqualReading) {
    const InstalledBuildFixture install;
    const auto monitor = install.monitor();
    ASSERT_EQ(monitor->launchBuild(), kRunningBuild);
    int changes = 0;
    QObject::connect(monitor.get(), &UpdateMonitor::availableUpdateChanged, [&] { ++changes; });
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const PollStep& step = GetParam().steps[i];
        const auto before = monitor->availableUpdate();
        const int changesBefore = changes;
        install.put(step.disk);
        install.poll();
        EXPECT_EQ(monitor->availableUpdate(), step.available) << "after poll " << i + 1;
        EXPECT_EQ(changes - changesBefore, before != step.available ? 1 : 0) << "after poll " << i + 1;
    }
}

const OnDisk kGarbage{std::nullopt, "<plist><dict><key>CFBundleVersion</key>"};

INSTANTIATE_TEST_SUITE_P(
    Sequences, UpdateMonitorPollTest,
    testing::Values(
        PollRow{"NothingNew", {{{kRunningBuild, {}}, std::nullopt}, {{kRunningBuild, {}}, std::nullopt}}},
        PollRow{"SecondEqualReadingPublishes",
                {{{kNewBuild, {}}, std::nullopt}, {{kNewBuild, {}}, kNewBuild}, {{kNewBuild, {}}, kNewBuild}}},
        PollRow{"XThenYThenYPublishesY",
                {{{kOtherBuild, {}}, std::nullopt}, {{kNewBuild, {}}, std::nullopt}, {{kNewBuild, {}}, kNewBuild}}},
        PollRow{"ReinstallingTheRunningBuildClears",
                {{{kNewBuild, {}}, std::nullopt}, {{kNewBuild, {}}, kNewBuild}, {{kRunningBuild, {}}, std::nullopt}}},
        PollRow{"DifferingHashAloneCounts",
                {{{kRunningWithOtherHash, {}}, std::nullopt}, {{kRunningWithOtherHash, {}}, kRunningWithOtherHash}}},
        PollRow{"MissingRecordClearsOnlyTheCandidate",
                {{{kNewBuild, {}}, std::nullopt},
                 {{}, std::nullopt},
                 {{kNewBuild, {}}, std::nullopt},
                 {{kNewBuild, {}}, kNewBuild},
                 {{}, kNewBuild}}},
        PollRow{"HalfWrittenRecordKeepsWhatWasPublished",
                {{{kNewBuild, {}}, std::nullopt}, {{kNewBuild, {}}, kNewBuild}, {kGarbage, kNewBuild}}},
        PollRow{"ANewerBuildReplacesThePublishedOneAfterTwoReadings",
                {{{kNewBuild, {}}, std::nullopt},
                 {{kNewBuild, {}}, kNewBuild},
                 {{kOtherBuild, {}}, kNewBuild},
                 {{kOtherBuild, {}}, kOtherBuild}}}),
    [](const auto& row) { return row.param.name; });

TEST(UpdateMonitorCheckTest, AnswersAtOnceAndPublishesWhatItFinds) {
    const InstalledBuildFixture install;
    const auto monitor = install.monitor();
    EXPECT_EQ(monitor->checkNow(), (UpdateMonitor::CheckResult{Kind::upToDate, kRunningBuild}));

    install.put({kNewBuild, {}});
    EXPECT_EQ(monitor->checkNow(), (UpdateMonitor::CheckResult{Kind::updateReady, kNewBuild}));
    EXPECT_EQ(monitor->availableUpdate(), kNewBuild);

    // An unreadable record is reported, naming the file, and leaves the announcement alone.
    install.put(kGarbage);
    EXPECT_EQ(monitor->checkNow(),
              (UpdateMonitor::CheckResult{Kind::unreadable, std::nullopt,
                                          QStringLiteral("The installed build's record %1 could not be read.")
                                              .arg(install.bundlePath() + QStringLiteral("/Contents/Info.plist"))}));
    EXPECT_EQ(monitor->availableUpdate(), kNewBuild);

    install.put({kRunningBuild, {}});
    EXPECT_EQ(monitor->checkNow(), (UpdateMonitor::CheckResult{Kind::upToDate, kRunningBuild}));
    EXPECT_EQ(monitor->availableUpdate(), std::nullopt);
}

TEST(UpdateMonitorCheckTest, ACheckForgetsTheBuildSeenByOnePoll) {
    const InstalledBuildFixture install;
    const auto monitor = install.monitor();
    install.put({kNewBuild, {}});
    install.poll();
    install.put({kRunningBuild, {}});
    monitor->checkNow();
    install.put({kNewBuild, {}});
    install.poll();
    EXPECT_EQ(monitor->availableUpdate(), std::nullopt) << "a reading from before the check confirmed a build";
    install.poll();
    EXPECT_EQ(monitor->availableUpdate(), kNewBuild);
}

struct UnsupportedRow {
    std::string name;
    std::string bundleName;
    OnDisk disk;
};

class UpdateMonitorUnsupportedTest : public testing::TestWithParam<UnsupportedRow> {};

TEST_P(UpdateMonitorUnsupportedTest, NeverPollsAndAnswersUnsupported) {
    const InstalledBuildFixture install(GetParam().bundleName);
    install.put(GetParam().disk);
    const auto monitor = install.monitor();
    EXPECT_EQ(monitor->launchBuild(), std::nullopt);
    EXPECT_EQ(install.scheduler().pendingCount(), 0u);
    install.put({kNewBuild, {}});
    EXPECT_EQ(monitor->checkNow(), (UpdateMonitor::CheckResult{Kind::unsupported, std::nullopt}));
    EXPECT_EQ(monitor->availableUpdate(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Bundles, UpdateMonitorUnsupportedTest,
                         testing::Values(UnsupportedRow{"BuildTreeFolder", "app", {kRunningBuild, {}}},
                                         UnsupportedRow{"OtherExtension", "KelvraIDE.apps", {kRunningBuild, {}}},
                                         UnsupportedRow{"UpperCaseExtension", "KelvraIDE.APP", {kRunningBuild, {}}},
                                         UnsupportedRow{"NoRecord", "KelvraIDE.app", {}},
                                         UnsupportedRow{"UnreadableRecord", "KelvraIDE.app", kGarbage}),
                         [](const auto& row) { return row.param.name; });

TEST(UpdateMonitorLifetimeTest, PollsForItsWholeLifeAndStopsWithIt) {
    const InstalledBuildFixture install;
    auto monitor = install.monitor();
    install.put({kNewBuild, {}});
    install.poll();
    install.poll();
    ASSERT_EQ(monitor->availableUpdate(), kNewBuild);
    EXPECT_EQ(install.scheduler().pendingCount(), 1u) << "polling ended once a build was published";
    monitor.reset();
    EXPECT_EQ(install.scheduler().pendingCount(), 0u);
}

TEST(UpdateMonitorEventLoopTest, ARealTimerNoticesABuildReplacedOnDisk) {
    const InstalledBuildFixture install;
    UpdateMonitor monitor(install.bundlePath(), Scheduler::eventLoop(), std::chrono::milliseconds(20));
    install.put({kNewBuild, {}});
    EXPECT_TRUE(test::waitUntil([&] { return monitor.availableUpdate() == kNewBuild; }));
}

struct RecordRow {
    std::string name;
    std::string bytes;
    std::optional<BuildInfo> build;
};

class ReadBuildInfoTest : public testing::TestWithParam<RecordRow> {};

TEST_P(ReadBuildInfoTest, ReadsTheThreeKeysOfAPropertyList) {
    test::TempDir dir("kelvra-record");
    const fs::path file = dir.write("Info.plist", GetParam().bytes);
    EXPECT_EQ(UpdateMonitor::readBuildInfo(QString::fromStdString(file.string())), GetParam().build);
}

std::string recordDict(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadBuildInfoTest,
    testing::Values(
        RecordRow{"AllThreeKeys", plistOf(kNewBuild), kNewBuild},
        RecordRow{"StampOnly", recordDict("<key>CFBundleVersion</key><string>7</string>"), BuildInfo{"7", {}, {}}},
        RecordRow{"OtherValuesAround",
                  recordDict("<key>LSMinimumSystemVersion</key><dict><key>a</key><array><integer>1</integer><true/>"
                             "</array></dict><key>CFBundleVersion</key><string>7 &amp; 8</string>"
                             "<key>CFBundleShortVersionString</key><real>1.5</real><key>Flag</key><false/>"),
                  BuildInfo{"7 & 8", {}, {}}},
        RecordRow{"StampNotText", recordDict("<key>CFBundleVersion</key><integer>7</integer>"), std::nullopt},
        RecordRow{"NoStamp", recordDict("<key>KelvraBuildHash</key><string>abc</string>"), std::nullopt},
        RecordRow{"TopLevelArray", "<plist version=\"1.0\"><array><string>7</string></array></plist>", std::nullopt},
        RecordRow{"NotAPropertyList", "<html><dict><key>CFBundleVersion</key><string>7</string></dict></html>",
                  std::nullopt},
        RecordRow{"CutOff", recordDict("<key>CFBundleVersion</key><string>7</string>").substr(0, 150), std::nullopt},
        RecordRow{"KeyWithoutValue", recordDict("<key>CFBundleVersion</key>"), std::nullopt},
        RecordRow{"UnknownValueType", recordDict("<key>CFBundleVersion</key><string>7</string><key>x</key><blob/>"),
                  std::nullopt},
        RecordRow{"Empty", "", std::nullopt}),
    [](const auto& row) { return row.param.name; });

TEST(ReadBuildInfoFileTest, AMissingFileHasNoRecord) {
    test::TempDir dir("kelvra-record");
    EXPECT_EQ(UpdateMonitor::readBuildInfo(QString::fromStdString((dir.path() / "Info.plist").string())), std::nullopt);
}

struct DisplayNameRow {
    std::string name;
    BuildInfo build;
    QString displayName;
};

class BuildDisplayNameTest : public testing::TestWithParam<DisplayNameRow> {};

TEST_P(BuildDisplayNameTest, NamesTheBuildByVersionThenHash) {
    EXPECT_EQ(GetParam().build.displayName(), GetParam().displayName);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, BuildDisplayNameTest,
    testing::Values(DisplayNameRow{"Version", {"1", "abc123", "1.4.2"}, "Kelvra 1.4.2"},
                    DisplayNameRow{"EmptyVersionGivesHash", {"1", "abc123", ""}, "build abc123"},
                    DisplayNameRow{"NoVersionGivesHash", {"1", "abc123", std::nullopt}, "build abc123"},
                    DisplayNameRow{"Neither", {"1", std::nullopt, std::nullopt}, "build unknown"}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
