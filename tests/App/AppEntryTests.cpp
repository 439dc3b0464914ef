// The application entry around the model: the termination flush and the ways a process ends that
// lead to it, and the hand-over of a second start to the running application.

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "App/AppMenuBar.h"
#include "App/SingleInstance.h"
#include "AppModel/SessionSnapshot.h"
#include "core/DataPaths.h"
#include "core/Uuid.h"
#include "ShellFixture.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra::test {

namespace {

// Fake models standing in for the stores whose models are not part of this build: each records
// when it was asked to write.
std::vector<AppDelegate::Step> recordingSteps(std::vector<std::string>& written) {
    std::vector<AppDelegate::Step> steps;
    for (const char* name : {"memory", "crew", "swarms", "races", "automationRuns", "claudeChats"})
        steps.push_back({name, [&written, name] { written.push_back(name); }});
    return steps;
}

const std::vector<std::string> partOrder = {"memory", "crew", "swarms", "races", "automationRuns", "claudeChats"};

// Runs the event loop until the application quits, with `trigger` run once inside it.
void runUntilQuit(const std::function<void()>& trigger) {
    QTimer::singleShot(0, trigger);
    // A broken quit path must not hang the test.
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(30000);
    QApplication::exec();
    EXPECT_FALSE(timedOut) << "the application did not quit";
}

// The data directory the application uses under `profile`.
std::filesystem::path profileDirectory(const char* profile) {
    qputenv("KELVRA_DATA_PROFILE", profile);
    auto directory = DataPaths::configDirectory();
    qunsetenv("KELVRA_DATA_PROFILE");
    return directory;
}

// Starts the application itself on the offscreen platform under `profile`; it listens on the
// profile's "app.sock" once its window is up.
void startApplication(QProcess& process, const char* profile) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KELVRA_DATA_PROFILE"), QString::fromUtf8(profile));
    // The web engine's sandbox refuses to start as root, as CI runs.
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KELVRA_APP_PROGRAM), {});
}

} // namespace

TEST(AppDelegateTest, QuitFlushesTheModelsInOrder) {
    std::vector<std::string> written;
    AppDelegate delegate(*qApp, recordingSteps(written));
    runUntilQuit([] { QCoreApplication::quit(); });
    EXPECT_EQ(written, partOrder);
}

TEST(AppDelegateTest, TerminationSignalsEndInTheSameQuit) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::vector<std::string> written;
        AppDelegate delegate(*qApp, recordingSteps(written));
        AppDelegate::handleTerminationSignals();
        runUntilQuit([signal] { ::raise(signal); });
        EXPECT_EQ(written, partOrder);
    }
}

TEST(AppDelegateTest, AFailingStepDoesNotStopTheLaterOnes) {
    std::vector<std::string> written;
    std::vector<AppDelegate::Step> steps = recordingSteps(written);
    steps.insert(steps.begin() + 1, {"broken", [] { throw std::runtime_error("disk full"); }});
    AppDelegate delegate(*qApp, std::move(steps));
    AppDelegate::flushForTermination();
    EXPECT_EQ(written, partOrder);
}

TEST(AppDelegateTest, TheRelaunchPathFlushesOnceAndExitsWithZero) {
    TempDir dir("kelvra-relaunch");
    const std::filesystem::path record = dir.path() / "flushed";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<AppDelegate::Step> steps{{"record", [&record] {
                                                  std::ofstream(record, std::ios::app) << "flushed\n";
                                              }}};
        AppDelegate delegate(*qApp, std::move(steps));
        AppDelegate::flushAndExit();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(record);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "flushed\n");
}

TEST(AppDelegateTest, NoModelYetMeansNothingToFlush) {
    QPointer<AppModel> none;
    AppDelegate delegate(*qApp, AppDelegate::terminationSteps(none));
    AppDelegate::flushForTermination();
}

// The built models take their places in the order; the application model's own saves come last.
TEST(AppDelegateTest, RealStepsFollowThePartOrder) {
    std::vector<std::string> names;
    for (const AppDelegate::Step& step : AppDelegate::terminationSteps({}))
        names.push_back(step.name);
    EXPECT_EQ(names, (std::vector<std::string>{"memoryCapture", "crew", "applicationModel"}));
}

// A layout change made just before the quit is on disk afterwards, also when the quit comes from
// SIGTERM.
class TerminationFlushTest : public ShellTest {};

TEST_F(TerminationFlushTest, APendingLayoutSaveIsWrittenOnSigterm) {
    QPointer<AppModel> model = app.get();
    AppDelegate delegate(*qApp, AppDelegate::terminationSteps(model));
    AppDelegate::handleTerminationSignals();
    std::filesystem::remove(SessionSnapshot::filePath());
    const auto workspace = addWorkspace(1);
    ASSERT_GT(scheduler->pendingCount(), 0u) << "the layout save waits for its debounce";
    ASSERT_FALSE(std::filesystem::exists(SessionSnapshot::filePath()));
    runUntilQuit([] { ::raise(SIGTERM); });
    ASSERT_TRUE(std::filesystem::exists(SessionSnapshot::filePath()));
    std::ifstream in(SessionSnapshot::filePath());
    const std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(layout.find(workspace->allLeafIDs().front().toString()), std::string::npos);
}

// "Quit Kelvra" takes the way out that closing the window takes: the window closes, the
// application quits, and the layout change still waiting for its save is on disk.
TEST_F(TerminationFlushTest, QuitKelvraClosesTheWindowAndWritesThePendingLayout) {
    QPointer<AppModel> model = app.get();
    AppDelegate delegate(*qApp, AppDelegate::terminationSteps(model));
    showWindow();
    std::filesystem::remove(SessionSnapshot::filePath());
    const auto workspace = addWorkspace(1);
    ASSERT_FALSE(std::filesystem::exists(SessionSnapshot::filePath()));
    runUntilQuit([this] { window->menus().item(QStringLiteral("Quit Kelvra"))->trigger(); });
    EXPECT_FALSE(window->isVisible()) << "the window stayed open";
    std::ifstream in(SessionSnapshot::filePath());
    const std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(layout.find(workspace->allLeafIDs().front().toString()), std::string::npos);
}

// Two real processes of the application on one data profile: the second hands over and exits,
// the first keeps running.
TEST(SingleInstanceTest, ASecondStartHandsOverToTheRunningApplication) {
    QProcess first;
    startApplication(first, "handover");
    ASSERT_TRUE(first.waitForStarted());
    // The first process listens once its window is up.
    const auto socket = profileDirectory("handover") / "app.sock";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(60)));

    QProcess second;
    startApplication(second, "handover");
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // SIGTERM ends the first through its quit, cleanly.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstanceTest, NobodyRunningMeansNoHandOver) {
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    EXPECT_FALSE(SingleInstance::handOver(std::chrono::milliseconds(200)));
    SingleInstance other;
    EXPECT_FALSE(other.claim()) << "the data directory is taken";
}


// The web engine is a module the application loads with its first browser pane: a start that
// restores only a terminal pane never maps it, nor Qt WebEngine; one that restores a browser does.
struct WebEngineStart {
    const char* name;
    const char* paneKind;
    bool engineLoaded;
};

class WebEngineStartTest : public ::testing::TestWithParam<WebEngineStart> {};

TEST_P(WebEngineStartTest, TheWebEngineLoadsOnlyWithABrowserPane) {
    const WebEngineStart& row = GetParam();
    const auto data = profileDirectory("webengine");
    std::filesystem::create_directories(data);
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    const nlohmann::json pane = {{"id", Uuid::random().toString()}, {"kind", row.paneKind},
                                 {"workingDirectory", data.string()}};
    const nlohmann::json leaf = {{"flex", 1.0}, {"node", {{"leaf", {{"_0", pane}}}}}};
    const nlohmann::json layout = {
        {"version", 1},
        {"activeTabIndex", 0},
        {"tabs", {{{"customTitle", "Start"}, {"originDirectory", data.string()}, {"colorIndex", 0},
                   {"paneTabs", {{{"root", {{"branch", {{"axis", "horizontal"}, {"children", {leaf}}}}}}}}}}}}};
    std::ofstream(data / "session_layout.json") << layout.dump(2);

    QProcess app;
    startApplication(app, "webengine");
    ASSERT_TRUE(app.waitForStarted());
    // The session is restored before the window shows, and the window before the socket listens.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(data / "app.sock"); }, std::chrono::seconds(60)));
    std::ifstream in("/proc/" + std::to_string(app.processId()) + "/maps");
    const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(maps.find("kelvra_web_engine") != std::string::npos, row.engineLoaded);
    EXPECT_EQ(maps.find("libQt6WebEngineCore") != std::string::npos, row.engineLoaded);

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Panes, WebEngineStartTest,
                         ::testing::Values(WebEngineStart{"Terminal", "terminal", false},
                                           WebEngineStart{"Browser", "browser", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace kelvra::test
