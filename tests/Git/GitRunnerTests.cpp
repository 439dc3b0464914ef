#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include <QCoroTask>
#include <QThread>

#include "Git/GitRunner.h"
#include "Git/GitSearchPath.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

GitRunner::Output sh(const std::string& script, std::optional<std::string> input = std::nullopt,
                     std::chrono::duration<double> timeout = 30s, GitRunner::Environment extra = {}) {
    return GitRunner::runBlocking(
        {"/bin/sh", {"-c", script}, "/", std::move(extra), std::move(input), timeout});
}

std::map<std::string, std::string> environmentOf(const GitRunner::Output& output) {
    std::map<std::string, std::string> variables;
    std::istringstream lines(output.standardOutput);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            variables[line.substr(0, equals)] = line.substr(equals + 1);
    return variables;
}

// Gone, or a zombie that nobody is left to reap: either way it no longer runs.
bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = content.rfind(')');
    return close != std::string::npos && close + 2 < content.size() && content[close + 2] == 'Z';
}

bool processEndsSoon(pid_t pid) {
    // Signal delivery is asynchronous; give the kernel a moment without asserting on time.
    for (int i = 0; i < 500; ++i) {
        if (processEnded(pid))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct StartFailureCase {
    const char* name;
    std::string executable;
    std::string directory;
};

class GitRunnerStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(GitRunnerStartFailure, Status127WithReason) {
    test::TempDir dir;
    const auto notExecutable = dir.write("plain.txt", "x");
    auto executable =
        GetParam().executable == "NOT_EXECUTABLE" ? notExecutable.string() : GetParam().executable;
    auto directory = GetParam().directory == "TEMP" ? dir.path().string() : GetParam().directory;
    const auto output =
        GitRunner::runBlocking({executable, {}, directory, {}, std::string("unused input"), 5s});
    EXPECT_EQ(output.status, 127);
    EXPECT_EQ(output.standardOutput, "");
    EXPECT_FALSE(output.standardError.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Launch, GitRunnerStartFailure,
    ::testing::Values(StartFailureCase{"MissingDirectory", "/bin/true", "/nonexistent/kelvra/dir"},
                      StartFailureCase{"DirectoryIsAFile", "/bin/true", "/etc/hostname"},
                      StartFailureCase{"MissingExecutable", "/nonexistent/kelvra-tool", "TEMP"},
                      StartFailureCase{"NotExecutable", "NOT_EXECUTABLE", "TEMP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GitRunner, StandardInputGivenEmptyOrClosed) {
    EXPECT_EQ(sh("cat", std::string("fed\nlines")).standardOutput, "fed\nlines");
    EXPECT_EQ(sh("cat; echo end", std::string()).standardOutput, "end\n");
    // Without input the child must not inherit ours: cat sees end of file at once.
    EXPECT_EQ(sh("cat; echo end").standardOutput, "end\n");
}

TEST(GitRunner, LargeInputAndOutputAtOnceDoNotStall) {
    std::string input;
    for (int i = 0; i < 200000; ++i)
        input += "line " + std::to_string(i) + "\n";
    const auto output = sh("cat; cat /dev/null >&2", input);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.standardOutput, input);
}

TEST(GitRunner, ChildThatNeverReadsItsInput) {
    const auto output = sh("echo done; exit 3", std::string(4 << 20, 'x'));
    EXPECT_EQ(output.status, 3);
    EXPECT_EQ(output.standardOutput, "done\n");
}

TEST(GitRunner, StreamsAreSeparateAndInvalidUtf8IsReplaced) {
    const auto errorOnly = sh("echo oops >&2; exit 1");
    EXPECT_EQ(errorOnly.status, 1);
    EXPECT_EQ(errorOnly.standardOutput, "");
    EXPECT_EQ(errorOnly.standardError, "oops\n");

    const auto invalid = sh("printf 'ok \\377\\376 caf\\303\\251 \\303'");
    EXPECT_EQ(invalid.status, 0);
    EXPECT_EQ(invalid.standardOutput, "ok \uFFFD\uFFFD caf\u00e9 \uFFFD");
}

TEST(GitRunner, FixedEnvironmentThenExtras) {
    test::ScopedEnv inherited("KELVRA_RUNNER_PROBE", "kept");
    const auto plainOutput = sh("env");
    const auto plain = environmentOf(plainOutput);
    ASSERT_TRUE(plain.count("PATH") && plain.count("GIT_OPTIONAL_LOCKS") &&
                plain.count("HOMEBREW_NO_AUTO_UPDATE"))
        << plainOutput.standardOutput << plainOutput.standardError;
    EXPECT_EQ(plain.at("PATH"), GitSearchPath::searchPath());
    EXPECT_EQ(plain.at("GIT_OPTIONAL_LOCKS"), "0");
    EXPECT_EQ(plain.at("HOMEBREW_NO_AUTO_UPDATE"), "1");
    EXPECT_EQ(plain.at("KELVRA_RUNNER_PROBE"), "kept");

    const auto overridden =
        environmentOf(sh("/usr/bin/env", std::nullopt, 30s,
                         {{"PATH", "/custom/bin"}, {"GIT_OPTIONAL_LOCKS", "1"}, {"EXTRA", "a=b"}}));
    EXPECT_EQ(overridden.at("PATH"), "/custom/bin");
    EXPECT_EQ(overridden.at("GIT_OPTIONAL_LOCKS"), "1");
    EXPECT_EQ(overridden.at("EXTRA"), "a=b");
}

TEST(GitRunner, GitRunsWithFixedConfiguration) {
    test::GitRepoFixture repo;
    const auto output = QCoro::waitFor(GitRunner::git(
        {"config", "--get-regexp", "^(diff\\.autorefreshindex|core\\.quotepath)$"}, repo.pathString()));
    EXPECT_EQ(output.status, 0) << output.standardError;
    EXPECT_NE(output.standardOutput.find("diff.autorefreshindex false"), std::string::npos)
        << output.standardOutput;
    EXPECT_NE(output.standardOutput.find("core.quotepath false"), std::string::npos) << output.standardOutput;
}

TEST(GitRunner, AwaitingResumesOnTheCallingThread) {
    const auto caller = QThread::currentThread();
    QThread* resumedOn = nullptr;
    GitRunner::Request request{"/bin/echo", {"hi"}, "/", {}, std::nullopt, 10s};
    auto task = [&]() -> QCoro::Task<GitRunner::Output> {
        auto output = co_await GitRunner::run(request);
        resumedOn = QThread::currentThread();
        co_return output;
    };
    EXPECT_EQ(QCoro::waitFor(task()).standardOutput, "hi\n");
    EXPECT_EQ(resumedOn, caller);
}

TEST(GitRunner, TimeoutTerminatesAndKeepsPartialOutput) {
    const auto output = sh("echo partial; exec sleep 30", std::nullopt, 300ms);
    EXPECT_EQ(output.status, SIGTERM);
    EXPECT_EQ(output.standardOutput, "partial\n");
}

TEST(GitRunner, GrandchildHoldingThePipesDoesNotHoldTheCall) {
    // The background job keeps both pipes open and writes after its parent has gone.
    const auto output = sh("(sleep 2; echo late; echo late >&2) & echo early");
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.standardOutput, "early\n");
    EXPECT_EQ(output.standardError, "");
}

TEST(GitRunner, TimeoutEndsAHookThatIgnoresTerminate) {
    test::GitRepoFixture repo;
    repo.write("f.txt", "x\n");
    repo.git({"add", "f.txt"});
    const auto hook =
        repo.write(".git/hooks/pre-commit", "#!/bin/sh\n"
                                            "cd \"$(git rev-parse --show-toplevel)\" || exit 1\n"
                                            "trap '' TERM\n"
                                            "echo $$ > hook.pid\n"
                                            "sleep 20 &\n"
                                            "echo $! > sleep.pid\n"
                                            "wait\n");
    ::chmod(hook.c_str(), 0755);
    const auto output = GitRunner::gitBlocking({"commit", "-q", "-m", "blocked"}, repo.pathString(), 1s);
    EXPECT_NE(output.status, 0);

    const auto readPid = [&](const char* name) {
        return static_cast<pid_t>(std::stol(test::readFile(repo.path() / name)));
    };
    const pid_t hookPid = readPid("hook.pid");
    const pid_t sleepPid = readPid("sleep.pid");
    EXPECT_TRUE(processEndsSoon(hookPid));
    EXPECT_TRUE(processEndsSoon(sleepPid));
    EXPECT_EQ(repo.tryGit({"rev-parse", "--verify", "-q", "HEAD"}).status, 1)
        << "the commit must not have been made";
}

TEST(GitRunner, GhFoundOnPathWhenExecutable) {
    test::TempDir bin;
    const auto gh = bin.write("gh", "#!/bin/sh\necho fake gh \"$@\"\n");
    test::TempDir plainBin;
    plainBin.write("gh", "not executable");
    const std::string path = plainBin.path().string() + ":" + bin.path().string() + ":" + std::getenv("PATH");

    ::chmod(gh.c_str(), 0644);
    {
        test::ScopedEnv env("PATH", path.c_str());
        EXPECT_NE(GitRunner::ghExecutable(), gh.string());
    }
    ::chmod(gh.c_str(), 0755);
    test::ScopedEnv env("PATH", path.c_str());
    ASSERT_EQ(GitRunner::ghExecutable(), gh.string());
    const auto output =
        GitRunner::runBlocking({*GitRunner::ghExecutable(), {"pr", "view"}, "/", {}, std::nullopt, 10s});
    EXPECT_EQ(output.standardOutput, "fake gh pr view\n");
}

} // namespace
} // namespace kelvra
