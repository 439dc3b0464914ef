#include <gtest/gtest.h>

#include <csignal>

#include <QCoro/QCoroTask>

#include "Automations/AutomationScheduler.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Request = AutomationScheduler::ProcessRequest;
using Output = AutomationScheduler::ProcessOutput;

AutomationScheduler::ProcessResult runShellScript(std::string script,
                                                  std::optional<std::string> input = std::nullopt,
                                                  std::chrono::duration<double> timeout = 30s) {
    Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", std::move(script)};
    request.stdinText = std::move(input);
    request.timeout = timeout;
    return QCoro::waitFor(AutomationScheduler::runProcess(std::move(request)));
}

struct SchedulerRunCase {
    const char* name;
    std::string script;
    std::optional<std::string> input;
    std::chrono::duration<double> timeout;
    Output output;
};

class AutomationSchedulerRun : public ::testing::TestWithParam<SchedulerRunCase> {};

TEST_P(AutomationSchedulerRun, OutputOfTheRun) {
    const auto& row = GetParam();
    const auto result = runShellScript(row.script, row.input, row.timeout);
    ASSERT_TRUE(std::holds_alternative<Output>(result));
    EXPECT_EQ(std::get<Output>(result), row.output);
}

const std::string kSchedulerBigStderr(3 << 20, 'e');

INSTANTIATE_TEST_SUITE_P(
    Children, AutomationSchedulerRun,
    ::testing::Values(
        SchedulerRunCase{
            "ExitStatus", "echo out; echo err >&2; exit 4", std::nullopt, 30s, {4, "out\n", "err\n", false}},
        SchedulerRunCase{"NoInputIsTheNullDevice",
                         "readlink /proc/self/fd/0; cat",
                         std::nullopt,
                         30s,
                         {0, "/dev/null\n", "", false}},
        SchedulerRunCase{
            "GivenInputIsRead", "cat", "line one\nline two", 30s, {0, "line one\nline two", "", false}},
        SchedulerRunCase{"SeveralMegabytesOnStandardError",
                         "head -c 3145728 /dev/zero | tr '\\0' e >&2",
                         std::nullopt,
                         30s,
                         {0, "", kSchedulerBigStderr, false}},
        SchedulerRunCase{
            "InvalidUtf8Replaced", "printf 'a\\377b'", std::nullopt, 30s, {0, "a\uFFFDb", "", false}},
        SchedulerRunCase{"TimeOutNamesTheStoppingSignal",
                         "echo started; exec sleep 60",
                         std::nullopt,
                         300ms,
                         {SIGTERM, "started\n", "", true}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AutomationScheduler, LaunchFailureDescribesTheError) {
    Request request;
    request.executable = "/nonexistent/kelvra-automation";
    const auto result = QCoro::waitFor(AutomationScheduler::runProcess(request));
    ASSERT_TRUE(std::holds_alternative<AutomationScheduler::LaunchFailure>(result));
    EXPECT_NE(std::get<AutomationScheduler::LaunchFailure>(result).description.find("No such file"),
              std::string::npos);
}

TEST(AutomationScheduler, DirectoryAndEnvironmentAsGivenElseInherited) {
    test::TempDir dir;
    test::ScopedEnv inherited("KELVRA_AUTOMATION_VALUE", "inherited");
    Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", "pwd; echo \"$KELVRA_AUTOMATION_VALUE\""};
    const auto inheritedRun = std::get<Output>(QCoro::waitFor(AutomationScheduler::runProcess(request)));
    EXPECT_EQ(inheritedRun.stdout, std::filesystem::current_path().string() + "\ninherited\n");

    request.cwd = dir.path().string();
    request.environment = ProcessEnvironment().set("KELVRA_AUTOMATION_VALUE", "given");
    const auto givenRun = std::get<Output>(QCoro::waitFor(AutomationScheduler::runProcess(request)));
    EXPECT_EQ(givenRun.stdout, dir.path().string() + "\ngiven\n");
}

} // namespace
} // namespace kelvra
