// The session over a real pseudo-terminal running integrated bash and zsh.
#include "PtyTestSupport.h"
#include "TerminalSessionTestSupport.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/ShellIntegration.h"
#include "Terminal/TerminalSession.h"
#include "support/GitRepoFixture.h"
#include "support/ManualScheduler.h"
#include "support/ProcessProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Mode = TerminalSession::ScreenMode;

using test::outputTextsWithoutTrailingBlanks;

class ShellSessionTest : public ::testing::TestWithParam<std::string> {
protected:
    ShellSessionTest()
        : shell("SHELL", GetParam().c_str()),
          session(Uuid::random(), dir.path().string(), TerminalEnginePreference::builtin, false, std::nullopt) {
        session.onCommandFinished = [this](const Block& block) { finished.push_back(block); };
        session.onShellExited = [this] { ++exits; };
    }

    ~ShellSessionTest() override {
        session.terminate();
        test::waitUntil([&] { return !session.isShellRunning(); }, 5s);
    }

    // Starts the shell and waits until it ran `firstCommand` (typed at the first prompt).
    void startWith(const std::string& firstCommand, const std::map<std::string, std::string>& extra = {},
                   const AgentAccountLaunchEnvironment& accounts = {}) {
        session.start(firstCommand, accounts, extra);
        ASSERT_TRUE(session.isShellRunning());
        ASSERT_TRUE(waitForBlocks(1)) << "the launch command never finished";
    }

    bool waitForBlocks(std::size_t count) {
        return test::waitUntil([&] { return finished.size() >= count && !session.currentBlock(); });
    }

    // Submits a command and waits until its block is finished.
    const Block& run(const std::string& command) {
        const std::size_t before = finished.size();
        session.submit(command);
        EXPECT_TRUE(waitForBlocks(before + 1)) << command;
        return finished.back();
    }

    test::TempDir dir;
    test::ScopedEnv shell;
    TerminalSession session;
    std::vector<Block> finished;
    int exits = 0;
};

TEST_P(ShellSessionTest, EachCommandBecomesAFinishedBlockWithItsExitCode) {
    startWith("true");
    run("false");
    run("(exit 2)");
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].command, "true");
    EXPECT_EQ(finished[0].status, BlockStatus::finished(0));
    EXPECT_EQ(finished[1].status, BlockStatus::finished(1));
    EXPECT_EQ(finished[2].command, "(exit 2)");
    EXPECT_EQ(finished[2].status, BlockStatus::finished(2));
    EXPECT_EQ(session.blocks().size(), 3u);

    const Block& echo = run("printf 'one\\ntwo\\n'");
    EXPECT_EQ(outputTextsWithoutTrailingBlanks(echo), (std::vector<std::string>{"one", "two"}));

    session.submit("clear");
    EXPECT_TRUE(session.blocks().empty());
}

TEST_P(ShellSessionTest, CancelSendsInterruptAndKeepsTheBlockCancelled) {
    startWith("true");
    session.submit("sleep 30");
    ASSERT_TRUE(test::waitUntil([&] {
        return session.currentBlock() && test::programHoldsTerminal(session.pty().masterFD(), session.pty().childPID());
    }));
    session.cancelCurrentCommand();
    for (int attempt = 0; attempt < 10 && !test::waitUntil([&] { return finished.size() >= 2; }, 2s); ++attempt)
        session.cancelCurrentCommand();
    ASSERT_TRUE(waitForBlocks(2));
    EXPECT_EQ(finished[1].status, BlockStatus::cancelled());
    EXPECT_TRUE(finished[1].finishedAt);
    EXPECT_EQ(run("echo after").status, BlockStatus::finished(0)); // the shell is back at its prompt
}

TEST_P(ShellSessionTest, FullScreenProgramsMoveThePaneToTheGridAndBack) {
    startWith("true");
    session.submit("printf '\\033[?1049hALT'; read -r x; printf '\\033[?1049l'; echo done");
    ASSERT_TRUE(test::waitUntil([&] {
        return session.screenMode() == Mode::alternate && session.gridFrame().lines[0].plainText().starts_with("ALT");
    }));
    session.sendRaw("\r");
    ASSERT_TRUE(waitForBlocks(2));
    EXPECT_EQ(session.screenMode(), Mode::blocks);
    EXPECT_EQ(outputTextsWithoutTrailingBlanks(finished[1]), std::vector<std::string>{"done"});

    // Cursor addressing below the first row without declaring the alternate screen.
    session.submit("printf '\\033[5;3HSYN'; read -r x");
    ASSERT_TRUE(test::waitUntil([&] {
        return session.screenMode() == Mode::alternate && session.gridFrame().lines[4].plainText().substr(2, 3) == "SYN";
    }));
    session.sendRaw("\r");
    ASSERT_TRUE(waitForBlocks(3));
    EXPECT_EQ(session.screenMode(), Mode::blocks);
}

TEST_P(ShellSessionTest, ChildScriptReadsTheQueryReplies) {
    const auto script = dir.write("ask.sh", R"(
show() { local r="${1//$'\e'/<ESC>}"; printf '%s=%s\n' "$2" "$r"; }
ask() { printf "$1"; IFS= read -r -s -t 5 -d "$2" reply; show "$reply$2" "$3"; }
saved=$(stty -g)
stty -echo -icanon
ask '\033[6n' R DSR6
ask '\033[5n' n DSR5
ask '\033[c' c DA1
ask '\033[>c' c DA2
ask '\033]10;?\033\\' '\' OSC10
ask '\033]11;?\033\\' '\' OSC11
ask '\033]12;?\033\\' '\' OSC12
stty "$saved"
)");
    session.queryColorProvider = [] { return std::pair(Color::fromRgb(0xE0E0E0), Color::fromRgb(0x202020)); };
    startWith("true");
    const Block& block = run("/bin/bash " + script.string());
    EXPECT_EQ(outputTextsWithoutTrailingBlanks(block), (std::vector<std::string>{
                                      "DSR6=<ESC>[1;1R",
                                      "DSR5=<ESC>[0n",
                                      "DA1=<ESC>[?62;22c",
                                      "DA2=<ESC>[>0;276;0c",
                                      "OSC10=<ESC>]10;rgb:e0e0/e0e0/e0e0<ESC>\\",
                                      "OSC11=<ESC>]11;rgb:2020/2020/2020<ESC>\\",
                                      "OSC12=<ESC>]12;rgb:e0e0/e0e0/e0e0<ESC>\\",
                                  }));
}

TEST_P(ShellSessionTest, ChangingIntoARepositorySetsItsBranch) {
    test::GitRepoFixture repo("main");
    repo.commitFile("a.txt", "a\n", "first");
    std::vector<std::string> directories;
    session.onWorkingDirectoryChanged = [&](const std::string& d) { directories.push_back(d); };
    startWith("true");
    run("cd '" + repo.pathString() + "'");
    // The directory is reported with the next prompt, after the end of the command.
    ASSERT_TRUE(test::waitUntil([&] { return session.workingDirectory() == repo.pathString(); }));
    EXPECT_EQ(directories.back(), repo.pathString());
    EXPECT_TRUE(test::waitUntil([&] { return session.gitBranch() == "main"; }));
}

TEST_P(ShellSessionTest, ShellExitFinishesTheRunningBlockWithItsStatus) {
    startWith("true");
    session.submit("exit 3");
    ASSERT_TRUE(test::waitUntil([&] { return exits == 1; }));
    EXPECT_FALSE(session.isShellRunning());
    EXPECT_FALSE(session.currentBlock());
    // The shell reports the command's start before it runs it, so "exit" has a block too.
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].command, "exit 3");
    EXPECT_EQ(finished[1].status, BlockStatus::finished(3));
}

TEST_P(ShellSessionTest, AccountEnvironmentOverridesExtraEnvironment) {
    AgentAccountLaunchEnvironment accounts;
    accounts.set["KELVRA_TEST_ORDER"] = "account";
    startWith("true", {{"KELVRA_TEST_ORDER", "extra"}, {"KELVRA_TEST_EXTRA", "extra"}}, accounts);
    const Block& block = run("echo \"$KELVRA_TEST_ORDER $KELVRA_TEST_EXTRA\"");
    EXPECT_EQ(outputTextsWithoutTrailingBlanks(block), std::vector<std::string>{"account extra"});
}

TEST_P(ShellSessionTest, LaunchFallbackTypesTheCommandOnceWhenNoPromptCameYet) {
    auto scheduler = std::make_shared<test::ManualScheduler>();
    session.setScheduler(scheduler);
    session.start("echo launched", {}, {});
    scheduler->advance(TerminalSession::kLaunchFallbackDelay); // before the first prompt report
    ASSERT_TRUE(waitForBlocks(1));
    run("echo second");
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(outputTextsWithoutTrailingBlanks(finished[0]), std::vector<std::string>{"launched"});
    EXPECT_EQ(finished[1].command, "echo second");
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

TEST_P(ShellSessionTest, FloodParsedASliceAPerTurnArrivesWholeAndInOrder) {
    // No time budget: every turn parses one slice and leaves the rest to a later turn, so the
    // output crosses many turns and many read-ahead pauses.
    session.setOutputTurnBudget(std::chrono::microseconds(0));
    startWith("true");
    std::uint64_t publications = session.outputGeneration();
    const Block& flood = run("seq 1 30000");
    // Shown along the way (at most once per display refresh), not only at the end.
    EXPECT_GE(session.outputGeneration() - publications, 2u);
    // The line cap also holds the empty line after the last line feed.
    const auto lines = outputTextsWithoutTrailingBlanks(flood);
    ASSERT_EQ(lines.size(), std::size_t(TerminalSession::kBlockMaxLines - 1));
    EXPECT_EQ(flood.truncatedLineCount + std::int64_t(lines.size()), 30000);
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], std::to_string(flood.truncatedLineCount + 1 + std::int64_t(i))) << i;

    // Output still waiting when the shell ends is shown before the end is.
    session.submit("seq 1 100000; exit 3");
    ASSERT_TRUE(test::waitUntil([&] { return exits == 1; }));
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished.back().status, BlockStatus::finished(3));
    auto last = outputTextsWithoutTrailingBlanks(finished.back());
    if (!last.empty() && last.back() == "exit") // bash says so as it leaves
        last.pop_back();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "100000");
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellSessionTest, ::testing::Values("/bin/bash", "/bin/zsh"),
                         [](const auto& row) { return row.param == "/bin/bash" ? "Bash" : "Zsh"; });

// A native pane whose program ends while far more output than a turn parses still waits: the
// end is reported only once the last of it is shown, and nothing is lost on the way.
TEST(TerminalSessionExit, LastOutputOfAProgramThatEndsMidDrainIsShownBeforeTheEnd) {
    test::TempDir dir;
    test::ScopedEnv shell("SHELL", "/bin/bash");
    TerminalSession session(Uuid::random(), dir.path().string(), TerminalEnginePreference::builtin, true, std::nullopt);
    session.setOutputTurnBudget(std::chrono::microseconds(0));
    std::string raw;
    session.onRawOutput = [&](std::string_view text) { raw.append(text); };
    std::optional<std::string> shownAtExit;
    std::optional<bool> runningAtExit;
    session.onShellExited = [&] {
        shownAtExit = raw;
        runningAtExit = session.isShellRunning();
    };
    // The echoed command line holds no "END-2".
    session.start("head -c 700000 /dev/zero | tr '\\0' y; echo; echo END-$((1+1)); exit 4", {}, {});
    ASSERT_TRUE(test::waitUntil([&] { return shownAtExit.has_value(); }, 60s));
    EXPECT_EQ(runningAtExit, false);
    const std::size_t flood = shownAtExit->find(std::string(700000, 'y'));
    ASSERT_NE(flood, std::string::npos);
    EXPECT_NE(shownAtExit->find("END-2", flood + 700000), std::string::npos);
    EXPECT_EQ(*shownAtExit, raw) << "nothing arrives after the end";
}

TEST(TerminalSessionStart, FailedStartShowsAFailureBlock) {
    TerminalSession session(Uuid::random(), std::nullopt, TerminalEnginePreference::builtin, false, std::nullopt);
    int finishedCalls = 0;
    session.onCommandFinished = [&](const Block&) { ++finishedCalls; };

    // The startup files are written first (once per process), so that only the pseudo-terminal
    // finds every descriptor taken.
    ShellIntegration::launchSpec(std::nullopt, {});
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        held.push_back(fd);
    session.start(std::nullopt, {}, {});
    for (const int fd : held)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_FALSE(session.isShellRunning());
    EXPECT_EQ(finishedCalls, 0);
    ASSERT_EQ(session.blocks().size(), 1u);
    const Block& block = session.blocks()[0];
    EXPECT_EQ(block.status, BlockStatus::finished(127));
    EXPECT_FALSE(block.finishedAt);
    ASSERT_EQ(block.outputLines.size(), 1u);
    EXPECT_TRUE(block.outputLines[0].plainText().starts_with("Failed to start shell: forkFailed("))
        << block.outputLines[0].plainText();
}

} // namespace
} // namespace kelvra
