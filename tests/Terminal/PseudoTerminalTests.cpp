#include "Process/ProcessSignals.h"
#include "PtyTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::PtyRun;
using test::helperPath;

std::map<std::string, std::string> plainEnvironment() {
    return test::environmentWith({{"TERM", "xterm-256color"}});
}

// A process counts as ended once it is gone or only a zombie waiting for another reaper.
bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

bool processGone(pid_t pid) {
    return ::access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
}

struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;
    bool missingExecutable;
    int expected;
};

class PseudoTerminalExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(PseudoTerminalExitStatus, ReportsCodeOrSignal) {
    const ExitCase& row = GetParam();
    PtyRun run;
    const std::string executable = row.missingExecutable ? "/nonexistent/kelvra-shell" : helperPath();
    ASSERT_NO_THROW(run.start(executable, row.arguments, plainEnvironment()));
    EXPECT_TRUE(run.pty->isRunning());
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(*run.exitStatus, row.expected);
    EXPECT_FALSE(run.pty->isRunning());
    EXPECT_LT(run.pty->masterFD(), 0);
    EXPECT_TRUE(processGone(run.pty->childPID())) << "the child must be reaped";
}

INSTANTIATE_TEST_SUITE_P(
    Children, PseudoTerminalExitStatus,
    ::testing::Values(ExitCase{"ExitThree", {"exit", "3"}, false, 3},
                      ExitCase{"KilledBySigkill", {"raise", std::to_string(SIGKILL)}, false, 137},
                      ExitCase{"EndedBySighup", {"raise", std::to_string(SIGHUP)}, false, 129},
                      ExitCase{"MissingExecutable", {}, true, 127}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PseudoTerminal, ChildSeesOnlyTheTerminalDescriptors) {
    // A descriptor the application opened without close-on-exec must not reach the shell.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    PtyRun run;
    run.start(helperPath(), {"fds"}, plainEnvironment());
    ASSERT_TRUE(run.waitForExit());
    ::close(leaked);
    EXPECT_TRUE(run.output.contains("FDS 0 1 2\r\n")) << run.output.toStdString();
}

TEST(PseudoTerminal, ChildStartsWithDefaultSignalsAndEmptyMask) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGCHLD);
    sigset_t previous;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &previous), 0);
    std::signal(SIGPIPE, SIG_IGN);
    PtyRun run;
    run.start(helperPath(), {"signals"}, plainEnvironment());
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(run.output.contains("BLOCKED none PIPE default")) << run.output.toStdString();
}

TEST(PseudoTerminal, ChildLeadsASessionWhoseControllingTerminalIsThePane) {
    PtyRun run;
    run.start(helperPath(), {"session"}, plainEnvironment());
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(run.output.contains("SESSION leader foreground controlling\r\n")) << run.output.toStdString();
}

TEST(PseudoTerminal, PipelineEndsByBrokenPipeUnderTheApplicationSignalPolicy) {
    // The application ignores SIGPIPE; `yes` in a pane must still die of it.
    ProcessSignals::applyApplicationPolicy();
    PtyRun run;
    run.start("/bin/bash", {"-c", "yes | head -n1 >/dev/null; echo \"status=${PIPESTATUS[0]}\""},
              plainEnvironment());
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(run.output.contains("status=141")) << run.output.toStdString();
}

TEST(PseudoTerminal, EnvironmentIsExactlyTheGivenMap) {
    const std::map<std::string, std::string> environment{
        {"KELVRA_A", "one"}, {"KELVRA_EQUALS", "a=b=c"}, {"KELVRA_EMPTY", ""}, {"PATH", "/usr/bin:/bin"}};
    PtyRun run;
    run.start("/usr/bin/env", {}, environment);
    ASSERT_TRUE(run.waitForExit());
    std::map<std::string, std::string> seen;
    for (const QByteArray& line : run.output.split('\n')) {
        const QByteArray entry = line.endsWith('\r') ? line.chopped(1) : line;
        if (entry.isEmpty())
            continue;
        const auto equals = entry.indexOf('=');
        seen[entry.left(equals).toStdString()] = entry.mid(equals + 1).toStdString();
    }
    EXPECT_EQ(seen, environment);
}

TEST(PseudoTerminal, InitialWindowSizeAndResizeReachTheChild) {
    PtyRun sized;
    sized.start(helperPath(), {"winsize"}, plainEnvironment(), std::nullopt, 101, 33);
    ASSERT_TRUE(sized.waitForExit());
    EXPECT_TRUE(sized.output.contains("SIZE 33 101 0 0")) << sized.output.toStdString();

    PtyRun resized;
    resized.start("/bin/sh", {"-c", "echo ready; read line; stty size"}, plainEnvironment());
    ASSERT_TRUE(resized.waitForOutput("ready"));
    ASSERT_TRUE(resized.pty->setWindowSize(120, 40));
    resized.pty->write(std::string_view("\n"));
    ASSERT_TRUE(resized.waitForExit());
    EXPECT_TRUE(resized.output.contains("40 120")) << resized.output.toStdString();
}

TEST(PseudoTerminal, WorkingDirectoryIsEnteredAndAMissingOneIgnored) {
    test::TempDir directory;
    PtyRun run;
    run.start("/bin/pwd", {}, plainEnvironment(), directory.path().string());
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(run.output.contains(QByteArray::fromStdString(directory.path().string() + "\r\n")));

    PtyRun missing;
    missing.start("/bin/pwd", {}, plainEnvironment(), (directory.path() / "gone").string());
    ASSERT_TRUE(missing.waitForExit());
    EXPECT_EQ(*missing.exitStatus, 0);
}

TEST(PseudoTerminal, LargeOutputArrivesCompleteAndInOrderBeforeTheExit) {
    constexpr long long size = 10 * 1024 * 1024;
    PtyRun run;
    run.start(helperPath(), {"flood", std::to_string(size)}, plainEnvironment());
    ASSERT_TRUE(run.waitForExit());
    QByteArray expected;
    expected.reserve(size + size / 10 + 16);
    char line[16];
    for (long long number = 0; number < size / 10; ++number) {
        std::snprintf(line, sizeof line, "%09lld\r\n", number);
        expected.append(line);
    }
    EXPECT_EQ(run.outputAtExit, expected.size()) << "the tail must be delivered before the exit";
    EXPECT_TRUE(run.output == expected);
    EXPECT_EQ(*run.exitStatus, 0);
}

TEST(PseudoTerminal, LargeInputIntoCatWithEchoComesBackWhole) {
    PtyRun run;
    run.start("/bin/cat", {}, plainEnvironment());
    constexpr int lines = 131072; // 8 bytes each: 1 MiB
    QByteArray input;
    char line[16];
    for (int number = 0; number < lines; ++number) {
        std::snprintf(line, sizeof line, "%07d\n", number);
        input.append(line);
    }
    // The kernel drops echoed characters once the reader falls a few KiB behind (it can under a
    // loaded CI machine), so the input goes in 8 KiB pieces, each after the previous came back.
    // cat blocks on its output meanwhile: a writer that waited on the terminal would deadlock.
    constexpr qsizetype piece = 8192;
    qsizetype arrived = 0;
    for (qsizetype offset = 0; offset < input.size(); offset += piece) {
        const QByteArray part = input.mid(offset, piece);
        run.pty->write(part);
        arrived += 2 * (part.size() + part.count('\n'));
        ASSERT_TRUE(test::waitUntil([&] { return run.output.size() >= arrived; }))
            << run.output.size() << " of " << arrived;
    }
    run.pty->write(std::string_view("\x04"));
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(*run.exitStatus, 0);
    // The echo and cat's copy interleave at any byte, so compare what arrived byte value by byte
    // value: every byte twice, each line end as CR LF.
    std::array<qsizetype, 256> expected{};
    for (char c : input) {
        if (c == '\n')
            expected[std::size_t('\r')] += 2;
        expected[std::size_t(static_cast<unsigned char>(c))] += 2;
    }
    std::array<qsizetype, 256> received{};
    for (char c : run.output)
        ++received[std::size_t(static_cast<unsigned char>(c))];
    EXPECT_EQ(received, expected);
}

// A megabyte handed over whole is written from by offset on the terminal's thread while the program
// reads; writes behind it, in each form and after turns of the event loop, come after it and in
// their order.
TEST(PseudoTerminal, AHandedOverPasteAndTheWritesBehindItArriveWholeAndInOrder) {
    test::TempDir dir;
    const std::string record = (dir.path() / "typed").string();
    PtyRun run;
    run.start(helperPath(), {"record", record, "raw"}, plainEnvironment());
    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(record + ".ready"); }));

    std::string paste;
    for (int line = 0; paste.size() < 1024 * 1024; ++line)
        paste += "line " + std::to_string(line) + " of the paste\n";
    const std::string expected = paste + "view" + "string" + "array";
    run.pty->write(std::move(paste));
    EXPECT_GT(run.pty->pendingWriteSize(), 0) << "a paste this large waits for the terminal";
    QCoreApplication::processEvents();
    run.pty->write(std::string_view("view"));
    QCoreApplication::processEvents();
    run.pty->write(std::string("string"));
    run.pty->write(QByteArray("array"));
    EXPECT_GT(run.pty->pendingWriteSize(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return run.pty->pendingWriteSize() == 0; }, std::chrono::minutes(2)))
        << run.pty->pendingWriteSize() << " bytes still wait";
    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::file_size(record) >= expected.size(); }))
        << std::filesystem::file_size(record) << " of " << expected.size() << " bytes arrived";
    std::ifstream in(record, std::ios::binary);
    const std::string received{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "the bytes arrived changed or out of order";
}

// The threads serving terminals in this process.
int terminalThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == "kelvra.pty";
    }
    return count;
}

// However a terminal ends while a large paste waits for a program that reads nothing, the paste
// is dropped, the terminal's thread is joined before the master closes, and a descriptor that
// takes the master's number afterwards receives nothing.
enum class PendingEnd { terminated, destroyed, childKilled };

struct PendingEndCase {
    const char* name;
    PendingEnd end;
};

class PseudoTerminalPendingEnd : public ::testing::TestWithParam<PendingEndCase> {};

TEST_P(PseudoTerminalPendingEnd, DropsThePasteAndJoinsTheThreadBeforeTheMasterCloses) {
    const int threadsBefore = terminalThreads();
    PtyRun run;
    run.start("/bin/sleep", {"1000"}, plainEnvironment());
    run.pty->setHangUpGracePeriod(200ms);
    // The thread names itself once it runs.
    ASSERT_TRUE(test::waitUntil([&] { return terminalThreads() == threadsBefore + 1; }));
    const int master = run.pty->masterFD();
    run.pty->write(std::string(1 << 20, 'x'));
    ASSERT_GT(run.pty->pendingWriteSize(), 0) << "a program that reads nothing leaves the paste waiting";

    switch (GetParam().end) {
    case PendingEnd::terminated:
        run.pty->terminate();
        break;
    case PendingEnd::destroyed:
        run.pty.reset();
        break;
    case PendingEnd::childKilled:
        ::kill(run.pty->childPID(), SIGKILL);
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(*run.exitStatus, 128 + SIGKILL);
        break;
    }
    EXPECT_EQ(terminalThreads(), threadsBefore) << "the terminal's thread must be joined";
    if (run.pty) {
        EXPECT_EQ(run.pty->pendingWriteSize(), 0);
        EXPECT_LT(run.pty->masterFD(), 0);
    }
    int reused[2];
    ASSERT_EQ(::pipe2(reused, O_NONBLOCK | O_CLOEXEC), 0);
    EXPECT_TRUE(reused[0] == master || reused[1] == master) << "the master's number is free again";
    char byte;
    EXPECT_EQ(::read(reused[0], &byte, 1), -1) << "nothing may be written after the master closed";
    ::close(reused[0]);
    ::close(reused[1]);
}

INSTANTIATE_TEST_SUITE_P(PseudoTerminal, PseudoTerminalPendingEnd,
                         ::testing::Values(PendingEndCase{"Terminated", PendingEnd::terminated},
                                           PendingEndCase{"Destroyed", PendingEnd::destroyed},
                                           PendingEndCase{"ChildKilled", PendingEnd::childKilled}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PseudoTerminal, WritesBeforeStartAndAfterCloseAreDropped) {
    PseudoTerminal idle;
    idle.write(std::string_view("nobody reads this"));
    EXPECT_EQ(idle.pendingWriteSize(), 0);

    PtyRun run;
    run.start(helperPath(), {"exit", "0"}, plainEnvironment());
    ASSERT_TRUE(run.waitForExit());
    run.pty->write(std::string_view("too late"));
    EXPECT_EQ(run.pty->pendingWriteSize(), 0);
}

TEST(PseudoTerminal, TerminateKillsAGroupThatIgnoresTheHangUp) {
    PtyRun run;
    run.start(helperPath(), {"ignore-hup"}, plainEnvironment());
    ASSERT_TRUE(run.waitForOutput("\r\n"));
    const auto ready = run.output.indexOf("READY ");
    ASSERT_GE(ready, 0);
    const pid_t grandchild = run.output.mid(ready + 6).trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    run.pty->setHangUpGracePeriod(200ms);
    run.pty->terminate();
    EXPECT_LT(run.pty->masterFD(), 0);
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(*run.exitStatus, 128 + SIGKILL);
    EXPECT_TRUE(test::waitUntil([&] { return processEnded(grandchild); }))
        << "every process of the group must end";
}

TEST(PseudoTerminal, HangUpEndsAShellAndIsReported) {
    PtyRun run;
    run.start("/bin/bash", {"--norc", "-i"}, plainEnvironment());
    run.pty->write(std::string_view("echo started\n"));
    ASSERT_TRUE(run.waitForOutput("started\r\n"));
    const pid_t shell = run.pty->childPID();
    run.pty->terminate();
    // bash either dies of the hang-up or exits on the closed terminal first; both are an exit.
    ASSERT_TRUE(run.waitForExit());
    EXPECT_TRUE(processGone(shell));
}

TEST(PseudoTerminal, ChildOfADestroyedTerminalIsKilledAndReaped) {
    pid_t child = -1;
    {
        PtyRun run;
        run.start(helperPath(), {"ignore-hup"}, plainEnvironment());
        ASSERT_TRUE(run.waitForOutput("READY"));
        run.pty->setHangUpGracePeriod(200ms);
        child = run.pty->childPID();
        bool exitReported = false;
        run.pty->onExit = [&](int) { exitReported = true; };
        run.pty.reset();
        EXPECT_FALSE(exitReported);
    }
    EXPECT_TRUE(test::waitUntil([&] { return processGone(child); })) << "no zombie may be left behind";
}

TEST(PseudoTerminal, ForkFailureTextNamesTheCaseAndErrno) {
    EXPECT_STREQ(PseudoTerminalError(11).what(), "forkFailed(11)");
}

} // namespace
} // namespace kelvra
