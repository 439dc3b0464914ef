#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QThread>

#include <QCoro/QCoroTask>

#include "Process/CancelToken.h"
#include "Process/ProcessRunner.h"
#include "Process/ProcessSignals.h"
#include "support/ProcessProbe.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Ending = ProcessRunner::Ending;

std::string helperPath() {
    return KELVRA_PROCESS_HELPER;
}

ProcessRunner::Request helperRequest(std::vector<std::string> arguments,
                                     std::optional<std::string> input = std::nullopt,
                                     std::chrono::duration<double> timeout = 30s) {
    return {helperPath(), std::move(arguments), "/", ProcessEnvironment::current(), std::move(input), timeout, {}};
}

std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// --- how a run ends, and what it hands back -----------------------------------------------------

struct OutcomeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> input;
    std::chrono::duration<double> timeout;
    std::int32_t status;
    Ending ending;
    std::string standardOutput;
    std::string standardError;
};

class ProcessRunnerOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ProcessRunnerOutcome, StatusEndingAndOutput) {
    const auto& row = GetParam();
    const auto result = ProcessRunner::runBlocking(helperRequest(row.arguments, row.input, row.timeout));
    EXPECT_EQ(result.status, row.status) << result.standardError;
    EXPECT_EQ(result.ending, row.ending);
    EXPECT_EQ(result.succeeded(), row.status == 0 && row.ending == Ending::finished);
    EXPECT_EQ(result.standardOutput, row.standardOutput);
    EXPECT_EQ(result.standardError, row.standardError);
}

INSTANTIATE_TEST_SUITE_P(
    Children, ProcessRunnerOutcome,
    ::testing::Values(
        OutcomeCase{"ExitCode", {"exit", "3"}, std::nullopt, 30s, 3, Ending::finished, "", ""},
        OutcomeCase{"Success", {"exit", "0", "done"}, std::nullopt, 30s, 0, Ending::finished, "done\n", ""},
        OutcomeCase{"SignalNumberAsStatus", {"raise", std::to_string(SIGKILL)}, std::nullopt, 30s, SIGKILL,
                    Ending::finished, "", ""},
        OutcomeCase{"NoInputIsDevNull", {"cat"}, std::nullopt, 30s, 0, Ending::finished, "devnull::end", ""},
        OutcomeCase{"EmptyInputIsAClosedPipe", {"cat"}, "", 30s, 0, Ending::finished, "pipe::end", ""},
        OutcomeCase{"GivenInputIsFed", {"cat"}, "fed\nlines", 30s, 0, Ending::finished, "pipe:fed\nlines:end", ""},
        OutcomeCase{"LargeInputAndOutputAtOnce", {"cat"}, numberedLines(200000), 30s, 0, Ending::finished,
                    "pipe:" + numberedLines(200000) + ":end", ""},
        // Feeding a child that has gone raises SIGPIPE on the feeding thread; this test program
        // does not ignore it, so the run must keep it to itself.
        OutcomeCase{"ChildThatNeverReadsItsInput", {"exit", "3", "done"}, std::string(4 << 20, 'x'), 30s, 3,
                    Ending::finished, "done\n", ""},
        OutcomeCase{"InvalidUtf8Replaced", {"invalid-utf8"}, std::nullopt, 30s, 0, Ending::finished,
                    "ok \uFFFD\uFFFD caf\u00e9 \uFFFD", "\uFFFD("},
        // The limit leaves a loaded machine time to start the child and let it speak first.
        OutcomeCase{"TimeOutKeepsPartialOutput", {"hang"}, std::nullopt, 3s, SIGTERM, Ending::timedOut,
                    "hanging\n", ""},
        OutcomeCase{"TimeOutKillsAChildIgnoringTerminate", {"stubborn"}, std::nullopt, 3s, SIGKILL,
                    Ending::timedOut, "ready\n", ""},
        // The grandchild keeps both pipes open and writes after its parent has gone.
        OutcomeCase{"GrandchildHoldingThePipesIsNotWaitedFor", {"late-grandchild"}, std::nullopt, 30s, 0,
                    Ending::finished, "early\n", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// --- children that cannot start -------------------------------------------------------------------

struct StartFailureCase {
    const char* name;
    std::string executable; // "HELPER" and "NOT_EXECUTABLE" stand for files the test provides
    std::string directory;  // "TEMP" stands for the test's directory
    ProcessEnvironment environment;
    std::string reason; // a part of the error text
};

class ProcessRunnerStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(ProcessRunnerStartFailure, Status127WithTheReason) {
    const auto& row = GetParam();
    test::TempDir dir;
    const auto notExecutable = dir.write("plain.txt", "x");
    std::string executable = row.executable;
    if (executable == "HELPER")
        executable = helperPath();
    else if (executable == "NOT_EXECUTABLE")
        executable = notExecutable.string();
    const auto directory = row.directory == "TEMP" ? dir.path().string() : row.directory;
    const auto result = ProcessRunner::runBlocking(
        {executable, {"exit", "0"}, directory, row.environment, std::string("unused input"), 5s, {}});
    EXPECT_EQ(result.status, ProcessRunner::kStartFailureStatus);
    EXPECT_EQ(result.ending, Ending::startFailed);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError.find(row.reason), std::string::npos) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(
    Launch, ProcessRunnerStartFailure,
    ::testing::Values(
        StartFailureCase{"MissingDirectory", "HELPER", "/nonexistent/kelvra/dir", {}, "cannot be used"},
        StartFailureCase{"DirectoryIsAFile", "HELPER", "/etc/hostname", {}, "is not a folder"},
        StartFailureCase{"MissingExecutable", "/nonexistent/kelvra-tool", "TEMP", {}, "No such file"},
        StartFailureCase{"NotExecutable", "NOT_EXECUTABLE", "TEMP", {}, "Permission denied"},
        StartFailureCase{"EnvironmentNameWithEquals", "HELPER", "TEMP", ProcessEnvironment().set("A=B", "c"),
                         "\"A=B\" is not valid"}),
    [](const auto& row) { return std::string(row.param.name); });

// --- what the child starts with -------------------------------------------------------------------

TEST(ProcessRunner, EnvironmentIsExactlyAsBuilt) {
    test::ScopedEnv inherited("KELVRA_NOT_PASSED", "x");
    const auto environment =
        ProcessEnvironment().set("KELVRA_A", "one").set("KELVRA_EQUALS", "a=b=c").set("KELVRA_EMPTY", "");
    auto request = helperRequest({"env"});
    request.environment = environment;
    std::string expected;
    for (const auto& entry : environment.entries())
        expected += entry + "\n";
    EXPECT_EQ(ProcessRunner::runBlocking(request).standardOutput, expected);
}

TEST(ProcessRunner, ChildStartsWithDefaultSignalsAndEmptyMask) {
    // The application ignores SIGPIPE, and the runner blocks it on its thread while the child
    // starts; the child must see neither.
    ProcessSignals::applyApplicationPolicy();
    const auto result = ProcessRunner::runBlocking(helperRequest({"signals"}));
    EXPECT_EQ(result.standardOutput, "BLOCKED none PIPE default\n");
}

// --- ending a group: time-out and cancellation ----------------------------------------------------

// A child whose grandchild ignores SIGTERM; the grandchild's pid appears in a file once both run.
class StubbornGroup : public ::testing::Test {
protected:
    ProcessRunner::Request request(std::chrono::duration<double> timeout) const {
        return helperRequest({"stubborn-grandchild", m_pidFile.string()}, std::nullopt, timeout);
    }
    bool grandchildStarted() const { return std::filesystem::exists(m_pidFile); }
    pid_t grandchild() const { return pid_t(std::stol(test::readFile(m_pidFile))); }

private:
    test::TempDir m_dir;
    std::filesystem::path m_pidFile = m_dir.path() / "grandchild.pid";
};

TEST_F(StubbornGroup, TimeOutEndsTheWholeGroup) {
    const auto result = ProcessRunner::runBlocking(request(500ms));
    EXPECT_EQ(result.ending, Ending::timedOut);
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_EQ(result.standardOutput, "started\n");
    ASSERT_TRUE(grandchildStarted());
    EXPECT_TRUE(test::processEndsSoon(grandchild()));
}

TEST_F(StubbornGroup, CancellationEndsTheWholeGroupAndIsReportedAsSuch) {
    CancelToken token;
    auto cancellable = request(600s);
    cancellable.cancellation = token;
    ProcessRunner::Result result;
    std::atomic<bool> ended = false;
    std::thread run([&] {
        result = ProcessRunner::runBlocking(cancellable);
        ended = true;
    });
    while (!grandchildStarted() && !ended)
        std::this_thread::sleep_for(10ms);
    token.cancel();
    run.join();
    EXPECT_EQ(result.ending, Ending::cancelled);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_EQ(result.standardOutput, "started\n");
    EXPECT_TRUE(test::processEndsSoon(grandchild()));
}

TEST_F(StubbornGroup, CancelledBeforeTheStartNeverStarts) {
    CancelToken token;
    token.cancel();
    auto cancelled = request(600s);
    cancelled.cancellation = token;
    const auto result = ProcessRunner::runBlocking(cancelled);
    EXPECT_EQ(result.ending, Ending::cancelled);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(grandchildStarted());
}

// --- the asynchronous form ----------------------------------------------------------------------

TEST(ProcessRunner, AwaitingResumesOnTheCallingThread) {
    int argc = 1;
    char name[] = "process_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QThread* resumedOn = nullptr;
    const auto request = helperRequest({"exit", "0", "hi"});
    auto task = [&]() -> QCoro::Task<ProcessRunner::Result> {
        auto result = co_await ProcessRunner::run(request);
        resumedOn = QThread::currentThread();
        co_return result;
    };
    EXPECT_EQ(QCoro::waitFor(task()).standardOutput, "hi\n");
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

} // namespace
} // namespace kelvra
