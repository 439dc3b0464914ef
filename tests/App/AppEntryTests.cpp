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

#include "App/AppDelegate.h"
#include "App/AppMenuBar.h"
#include "App/SingleInstance.h"
#include "AppModel/SessionSnapshot.h"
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KELVRA_DATA_PROFILE"), QStringLiteral("handover"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KELVRA_APP_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first process listens once its window is up.
    qputenv("KELVRA_DATA_PROFILE", "handover");
    const auto socket = DataPaths::configDirectory() / "app.sock";
    qunsetenv("KELVRA_DATA_PROFILE");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(60)));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KELVRA_APP_PROGRAM), {});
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

} // namespace kelvra::test
