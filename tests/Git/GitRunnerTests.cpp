#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

#include <QCoroTask>

#include "Git/GitRunner.h"
#include "Process/ToolSearchPath.h"
#include "support/GitRepoFixture.h"
#include "support/ProcessProbe.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

std::map<std::string, std::string> environmentOf(const GitRunner::Output& output) {
    std::map<std::string, std::string> variables;
    std::istringstream lines(output.standardOutput);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            variables[line.substr(0, equals)] = line.substr(equals + 1);
    return variables;
}

GitRunner::Output env(GitRunner::Environment extra = {}) {
    return GitRunner::runBlocking({"/usr/bin/env", {}, "/", std::move(extra), std::nullopt, 30s});
}

TEST(GitRunner, FixedEnvironmentThenExtras) {
    test::ScopedEnv inherited("KELVRA_RUNNER_PROBE", "kept");
    const auto plainOutput = env();
    const auto plain = environmentOf(plainOutput);
    ASSERT_TRUE(plain.count("PATH") && plain.count("GIT_OPTIONAL_LOCKS") &&
                plain.count("HOMEBREW_NO_AUTO_UPDATE"))
        << plainOutput.standardOutput << plainOutput.standardError;
    EXPECT_EQ(plain.at("PATH"), ToolSearchPath::pathVariable());
    EXPECT_EQ(plain.at("GIT_OPTIONAL_LOCKS"), "0");
    EXPECT_EQ(plain.at("HOMEBREW_NO_AUTO_UPDATE"), "1");
    EXPECT_EQ(plain.at("KELVRA_RUNNER_PROBE"), "kept");

    const auto overridden = environmentOf(env({{"PATH", "/custom/bin"}, {"GIT_OPTIONAL_LOCKS", "1"}, {"EXTRA", "a=b"}}));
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
    // Long enough for git to reach the hook on a loaded machine; the hook itself waits far longer.
    const auto output = GitRunner::gitBlocking({"commit", "-q", "-m", "blocked"}, repo.pathString(), 5s);
    EXPECT_NE(output.status, 0);
    EXPECT_EQ(output.ending, ProcessRunner::Ending::timedOut);

    const auto readPid = [&](const char* name) {
        return static_cast<pid_t>(std::stol(test::readFile(repo.path() / name)));
    };
    const pid_t hookPid = readPid("hook.pid");
    const pid_t sleepPid = readPid("sleep.pid");
    EXPECT_TRUE(test::processEndsSoon(hookPid));
    EXPECT_TRUE(test::processEndsSoon(sleepPid));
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
