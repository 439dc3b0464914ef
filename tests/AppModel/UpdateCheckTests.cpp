// The check-for-updates command over a real update monitor on a temporary install tree, with the
// release feed scripted; the notice of every release-check outcome; the what's-new bookkeeping.
#include "AppModelFixture.h"

#include <QDesktopServices>
#include <QProcess>
#include <QProcessEnvironment>

#include "Bundle/ApplicationBundle.h"
#include "OpenedUrls.h"
#include "support/ScriptedReleaseFeed.h"
#include "support/InstalledBuildTree.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::BuildRecord;
using O = ReleaseCheckOutcome;

const BuildRecord kRunning{"100", "aaa111", "1.4.1"};

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// What one toast tells the user.
struct Shown {
    std::string text;
    std::optional<std::string> detail;
    ToastKind kind = ToastKind::success;
    std::optional<std::string> action;
    bool persistent = false;

    static Shown of(const Toast& toast) {
        return {toast.text, toast.detail, toast.kind,
                toast.action ? std::optional<std::string>(toast.action->label) : std::nullopt, toast.isPersistent};
    }
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
    *out << '"' << shown.text << "\" detail=" << shown.detail.value_or("-") << " kind=" << int(shown.kind)
         << " action=" << shown.action.value_or("-") << (shown.persistent ? " persistent" : "");
}

std::vector<Shown> shownBy(const AppModel& model) {
    std::vector<Shown> result;
    for (const Toast& toast : model.toasts())
        result.push_back(Shown::of(toast));
    return result;
}

class UpdateCheckTest : public test::AppModelTest {
protected:
    explicit UpdateCheckTest(const BuildRecord& running = kRunning, const std::string& bundleName = "KelvraIDE.app")
        : tree(running, bundleName) {
        model->setUpdateMonitor(std::make_unique<UpdateMonitor>(qtPath(tree.bundle()), scheduler));
    }

    // An updater of the tree's build; enabled with a feed, disabled without.
    void useUpdater(ReleaseUpdater::FeedCheck feedCheck = {}) {
        model->setReleaseUpdater(std::make_unique<ReleaseUpdater>(
            ReleaseUpdater::Configuration{}, ApplicationBundle(qtPath(tree.launcher())), std::move(feedCheck), scheduler));
    }
    void waitForToast(const std::string& text) {
        EXPECT_TRUE(test::waitUntil([&] {
            return std::ranges::any_of(model->toasts(), [&](const Toast& toast) { return toast.text == text; });
        })) << "never shown: " << text;
    }

    test::InstalledBuildTree tree;
};

// What is on disk when the command runs.
struct OnDisk {
    std::optional<BuildRecord> build; // none: bytes that are no record
};

struct MonitorRow {
    std::string name;
    BuildRecord running;
    std::string bundleName;
    OnDisk disk;
    Shown expected; // a detail "{plist}" stands for the record's path
};

class MonitorAnswer : public UpdateCheckTest, public testing::WithParamInterface<MonitorRow> {
protected:
    MonitorAnswer() : UpdateCheckTest(GetParam().running, GetParam().bundleName) {}
};

TEST_P(MonitorAnswer, WithTheUpdaterDisabledTheMonitorsAnswerIsTheNotice) {
    useUpdater();
    ASSERT_FALSE(model->releaseUpdater().isEnabled());
    if (GetParam().disk.build)
        tree.install(*GetParam().disk.build);
    else
        tree.installGarbage();
    model->checkForUpdates();

    Shown expected = GetParam().expected;
    if (expected.detail == "{plist}")
        expected.detail = "The installed build's record " + tree.infoPlist().string() + " could not be read.";
    EXPECT_EQ(shownBy(*model), std::vector<Shown>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Builds, MonitorAnswer,
    testing::Values(
        MonitorRow{"NewerBuildOnDisk", kRunning, "KelvraIDE.app", {BuildRecord{"101", "bbb222", "1.4.2"}},
                   {"Kelvra 1.4.2 is ready — restart to update", {}, ToastKind::success, "Restart"}},
        MonitorRow{"NotInstalled", kRunning, "KelvraIDE", {kRunning},
                   {"Updates apply to installed builds — run scripts/install_apps", {}, ToastKind::success, {}}},
        MonitorRow{"UpToDateByVersion", kRunning, "KelvraIDE.app", {kRunning},
                   {"You're up to date — Kelvra 1.4.1", {}, ToastKind::success, {}}},
        MonitorRow{"UpToDateByHash", {"100", "aaa111", {}}, "KelvraIDE.app", {BuildRecord{"100", "aaa111", {}}},
                   {"You're up to date — build aaa111", {}, ToastKind::success, {}}},
        MonitorRow{"UpToDateUnknown", {"100", {}, {}}, "KelvraIDE.app", {BuildRecord{"100", {}, {}}},
                   {"You're up to date — build unknown", {}, ToastKind::success, {}}},
        MonitorRow{"UnreadableRecord", kRunning, "KelvraIDE.app", {},
                   {"Update check failed", "{plist}", ToastKind::error, {}}}),
    [](const auto& row) { return row.param.name; });

using ReleaseCheck = UpdateCheckTest;

TEST_F(ReleaseCheck, ANewerBuildOnDiskWinsWithoutAskingTheFeed) {
    test::ScriptedReleaseFeed feed(O::UpToDate{"1.4.1"});
    useUpdater(feed.check());
    ASSERT_TRUE(model->releaseUpdater().isEnabled());
    tree.install({"101", "bbb222", "1.4.2"});
    model->checkForUpdates();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shownBy(*model),
              (std::vector<Shown>{{"Kelvra 1.4.2 is ready — restart to update", {}, ToastKind::success, "Restart"}}));
    EXPECT_EQ(feed.asked, 0);
}

TEST_F(ReleaseCheck, ASecondCheckWhileTheFirstWaitsIsTurnedAwayAndEveryAnswerReplacesTheProgressNotice) {
    test::ScriptedReleaseFeed feed;
    useUpdater(feed.check());
    std::vector<std::vector<Shown>> seen;
    QObject::connect(model.get(), &AppModel::toastsChanged, [&] { seen.push_back(shownBy(*model)); });
    const Shown progress{"Checking for updates…", {}, ToastKind::info, {}, true};

    model->checkForUpdates();
    EXPECT_EQ(shownBy(*model), std::vector<Shown>{progress});
    EXPECT_EQ(model->toasts().front().objectID, AppModel::releaseCheckTag);
    ASSERT_TRUE(test::waitUntil([&] { return feed.asked == 1; }));

    model->checkForUpdates();
    EXPECT_EQ(shownBy(*model), std::vector<Shown>{progress}) << "the notice is rewritten, not doubled";
    waitForToast("An update is already on its way");
    EXPECT_EQ(shownBy(*model), (std::vector<Shown>{{"An update is already on its way", {}, ToastKind::info, {}}}));

    feed.answer(O::UpToDate{"1.4.1"});
    waitForToast("You're up to date — Kelvra 1.4.1");
    EXPECT_EQ(feed.asked, 1);
    EXPECT_EQ(shownBy(*model), (std::vector<Shown>{{"An update is already on its way", {}, ToastKind::info, {}},
                                                   {"You're up to date — Kelvra 1.4.1", {}, ToastKind::success, {}}}));
    // No answer ever stood beside the progress notice.
    for (const auto& toasts : seen)
        EXPECT_FALSE(toasts.size() > 1 && std::ranges::count(toasts, progress) == 1) << toasts.size();
}

TEST_F(ReleaseCheck, ACheckWhoseModelIsGoneBeforeItStartsNeverAsksTheFeed) {
    test::ScriptedReleaseFeed feed(O::UpToDate{"1.4.1"});
    useUpdater(feed.check());
    model->checkForUpdates();
    model.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(feed.asked, 0);
}

// Notes whether the process that relaunched it was gone by the time it ran; written aside and
// renamed, so the test never reads half a record.
constexpr const char* kRecordingLauncher = R"(#!/bin/sh
if /bin/kill -0 "$KELVRA_RELAUNCH_OLD_PID" 2>/dev/null; then state=alive; else state=gone; fi
printf '%s\n' "$state" > "$KELVRA_RELAUNCH_RECORD.part"
mv "$KELVRA_RELAUNCH_RECORD.part" "$KELVRA_RELAUNCH_RECORD"
)";

TEST_F(ReleaseCheck, RestartRelaunchesTheInstalledBuildOnceTheApplicationHasQuit) {
    tree.folder().write((tree.bundle() / "Contents/Info.plist.next").lexically_relative(tree.folder().path()),
                        test::infoPlistOf({"101", "bbb222", "1.4.2"}));
    tree.folder().write(tree.launcher().lexically_relative(tree.folder().path()), kRecordingLauncher);
    std::filesystem::permissions(tree.launcher(), std::filesystem::perms::owner_all);
    const std::filesystem::path record = tree.folder().path() / "record";

    QProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVRA_RELAUNCH_RECORD"), qtPath(record));
    application.setProcessEnvironment(environment);
    application.start(QStringLiteral(KELVRA_UPDATE_RESTART_HELPER), {qtPath(tree.bundle())});
    ASSERT_TRUE(application.waitForFinished(30000)) << "the application did not quit";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0) << application.readAllStandardError().toStdString();

    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(record); })) << "the launcher never ran";
    EXPECT_EQ(test::readFile(record), "gone\n");
}

PendingRelease releaseAt(const char* page) {
    return {"1.5", "v1.5.0", QUrl(QString::fromLatin1(page)), std::nullopt, std::nullopt};
}

struct DownloadRow {
    std::string name;
    const char* page;
    bool opened;
};

class DownloadAction : public UpdateCheckTest, public testing::WithParamInterface<DownloadRow> {
protected:
    void SetUp() override {
        for (const char* scheme : {"https", "http", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    }
    void TearDown() override {
        for (const char* scheme : {"https", "http", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    test::OpenedUrls opened;
};

TEST_P(DownloadAction, OpensOnlyAWebPageOfTheRelease) {
    test::ScriptedReleaseFeed feed(O::Available{releaseAt(GetParam().page), "the release has no DMG attached"});
    useUpdater(feed.check());
    model->checkForUpdates();
    waitForToast("Kelvra 1.5 is available");
    const Toast& notice = model->toasts().back();
    ASSERT_TRUE(notice.action);
    notice.action->handler();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened.urls, GetParam().opened ? std::vector<QUrl>{QUrl(QString::fromLatin1(GetParam().page))}
                                             : std::vector<QUrl>{});
}

INSTANTIATE_TEST_SUITE_P(Pages, DownloadAction,
                         testing::Values(DownloadRow{"Https", "https://github.com/Marquelint/kelvra-ide/releases/tag/v1.5.0", true},
                                         DownloadRow{"Http", "http://github.com/Marquelint/kelvra-ide/releases/tag/v1.5.0", false},
                                         DownloadRow{"File", "file:///etc/passwd", false},
                                         DownloadRow{"Script", "javascript:alert(1)", false}),
                         [](const auto& row) { return row.param.name; });

struct NoticeRow {
    std::string name;
    ReleaseCheckOutcome outcome;
    ReleaseCheckNotice notice;
};

class ReleaseNotice : public testing::TestWithParam<NoticeRow> {};

TEST_P(ReleaseNotice, EveryOutcomeHasItsNotice) {
    EXPECT_EQ(ReleaseCheckNotice::of(GetParam().outcome), GetParam().notice);
}

using A = ReleaseCheckNotice::Action;
const PendingRelease kRelease = releaseAt("https://github.com/Marquelint/kelvra-ide/releases/tag/v1.5.0");

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReleaseNotice,
    testing::Values(
        NoticeRow{"Disabled", O::Disabled{ReleaseUpdater::disabledReason},
                  {ReleaseUpdater::disabledReason, {}, ToastKind::info, A::none, {}}},
        NoticeRow{"UpToDate", O::UpToDate{"1.4.1"}, {"You're up to date — Kelvra 1.4.1", {}, ToastKind::success, A::none, {}}},
        NoticeRow{"Downloading", O::Downloading{kRelease},
                  {"Downloading Kelvra 1.5…", "It installs in the background; you'll be asked to restart.",
                   ToastKind::info, A::none, {}}},
        NoticeRow{"Staged", O::Staged{kRelease},
                  {"Kelvra 1.5 is ready — restart to update", {}, ToastKind::success, A::restart, {}}},
        NoticeRow{"AvailableWithoutDiskImage", O::Available{kRelease, "the release has no DMG attached"},
                  {"Kelvra 1.5 is available", "Automatic install is off here: the release has no DMG attached.",
                   ToastKind::info, A::download, kRelease.pageURL}},
        NoticeRow{"Failed", O::Failed{kRelease, "The signature does not match."},
                  {"Kelvra 1.5 couldn't be installed", "The signature does not match.", ToastKind::error, A::download,
                   kRelease.pageURL}},
        NoticeRow{"CheckFailed", O::CheckFailed{"The Internet connection appears to be offline."},
                  {"Update check failed", "The Internet connection appears to be offline.", ToastKind::error, A::none, {}}},
        NoticeRow{"AlreadyBusy", O::AlreadyBusy{}, {"An update is already on its way", {}, ToastKind::info, A::none, {}}}),
    [](const auto& row) { return row.param.name; });

struct WhatsNewRow {
    std::string name;
    std::optional<QString> running;
    std::vector<const char*> notes; // versions in the catalogue
    std::optional<std::string> seen;
};

class WhatsNewSeen : public test::AppModelTest, public testing::WithParamInterface<WhatsNewRow> {};

TEST_P(WhatsNewSeen, StoresTheNotesOwnVersionAndAlwaysSaves) {
    std::vector<ReleaseNote> notes;
    for (const char* version : GetParam().notes)
        notes.push_back(ReleaseNote{QString::fromLatin1(version), "2026-03-14", "Title", "Summary", {}, {}});
    model->setReleaseNotesSource([running = GetParam().running] { return running; }, [notes] { return notes; });
    AppSettings settings = model->settings();
    settings.whatsNewSeenVersion = "0.9";
    model->setSettings(settings);
    int writes = 0;
    QObject::connect(model.get(), &AppModel::settingsChanged, [&] { ++writes; });

    model->markWhatsNewSeen();
    EXPECT_EQ(model->settings().whatsNewSeenVersion, GetParam().seen.value_or("0.9"));
    EXPECT_EQ(writes, GetParam().seen ? 1 : 0);
    if (GetParam().seen) {
        EXPECT_EQ(savedSettingsOnceThemeIs(model->settings().themeName).value("whatsNewSeenVersion", ""),
                  *GetParam().seen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WhatsNewSeen,
    testing::Values(WhatsNewRow{"SameSpelling", QStringLiteral("1.4"), {"1.5", "1.4"}, "1.4"},
                    WhatsNewRow{"NoteSpelledDifferently", QStringLiteral("1.4.0"), {"v1.4"}, "v1.4"},
                    WhatsNewRow{"AlreadySeenStillSaves", QStringLiteral("0.9"), {"0.9"}, "0.9"},
                    WhatsNewRow{"NoRunningVersion", std::nullopt, {"1.4"}, std::nullopt},
                    WhatsNewRow{"NoNote", QStringLiteral("1.4"), {"1.3"}, std::nullopt}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
