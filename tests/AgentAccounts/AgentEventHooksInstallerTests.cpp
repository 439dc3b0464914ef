#include "Agents/AgentEventHooksInstaller.h"
#include "Agents/CLIAgentEvent.h"

#include "../Terminal/PtyTestSupport.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Result = AgentEventHooksInstaller::Result;

const Result kInstalled{true, "Claude Code hooks installed — restart running claude sessions"};

std::string golden(const char* name) { return test::readFile(fs::path(KELVRA_HOOKS_GOLDEN) / name); }

// What an earlier version of the installer wrote: another summary text.
const char* const kOlderPermissionHook =
    R"(printf '\033]777;notify;warp://cli-agent;{"v":1,"agent":"claude","event":"permission_request","summary":"Needs you"}\007' > /dev/tty)";

struct GoldenCase {
    const char* name;
    std::optional<std::string> settings; // none: no file
    const char* golden;
};

class HooksGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    test::TempDir dir;
    fs::path file = dir.path() / ".claude" / "settings.json";
    fs::path backup = dir.path() / ".claude" / "settings.json.kelvra-backup";
};

TEST_P(HooksGolden, MergesIntoTheSettingsAndKeepsTheFirstBackup) {
    if (GetParam().settings)
        dir.write(".claude/settings.json", *GetParam().settings);

    EXPECT_EQ(AgentEventHooksInstaller::installClaudeHooks(file), kInstalled);
    const std::string installed = test::readFile(file);
    EXPECT_EQ(installed, golden(GetParam().golden));
    if (GetParam().settings) {
        EXPECT_EQ(test::readFile(backup), *GetParam().settings);
        EXPECT_EQ(test::modeOf(backup), 0600u);
    } else {
        EXPECT_FALSE(fs::exists(backup));
    }

    EXPECT_EQ(AgentEventHooksInstaller::installClaudeHooks(file), kInstalled);
    EXPECT_EQ(test::readFile(file), installed);
    if (GetParam().settings)
        EXPECT_EQ(test::readFile(backup), *GetParam().settings);
    else
        EXPECT_EQ(test::readFile(backup), installed) << "the second install backs up the first one's file";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HooksGolden,
    ::testing::Values(
        GoldenCase{"NoFile", std::nullopt, "no-file.json"},
        GoldenCase{"OtherMembersKept",
                   R"j({"permissions": {"allow": ["Bash(ls:*)"]}, "env": {"ANTHROPIC_API_KEY": "sk-test"},)j"
                   R"( "model": "opus", "hooks": "not an object"})",
                   "other-members.json"},
        GoldenCase{"UsersOwnStopHookKept",
                   R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}],)"
                   R"( "SessionStart": [{"hooks": [{"type": "command", "command": "echo hi"}]}]}})",
                   "user-stop-hook.json"},
        GoldenCase{"OlderEntriesOfOursReplaced",
                   std::string(R"({"hooks": {"Notification": [{"matcher": "permission_prompt", "hooks": [{"type": "command", "command": )") +
                       Json(kOlderPermissionHook).dump() +
                       R"(}]}], "PostToolUse": [{"matcher": "Edit", "timeout": 5, "hooks": [{"type": "command", "command": )" +
                       Json(kOlderPermissionHook).dump() +
                       R"(}, {"type": "command", "command": "prettier --write ."}]}], "PreToolUse": ["not an entry"],)"
                       R"( "UserPromptSubmit": [{"hooks": "odd"}]}})",
                   "older-entries.json"}),
    [](const auto& row) { return std::string(row.param.name); });

struct UntouchedCase {
    const char* name;
    const char* settings; // null: a folder stands at the settings file's path
    const char* messageStart;
};

class HooksLeaveUntouched : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(HooksLeaveUntouched, ReportsAndNeverReplacesTheFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    if (GetParam().settings)
        dir.write("settings.json", GetParam().settings);
    else
        dir.write("settings.json/inside", "x"); // unreadable even to root

    EXPECT_EQ(AgentEventHooksInstaller::installClaudeHooks(file),
              (Result{false, GetParam().messageStart + file.string() + " — leaving it untouched"}));
    if (GetParam().settings)
        EXPECT_EQ(test::readFile(file), GetParam().settings);
    else
        EXPECT_EQ(test::readFile(file / "inside"), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, HooksLeaveUntouched,
                         ::testing::Values(UntouchedCase{"JsonArray", R"([{"hooks": {}}])", "Could not parse "},
                                           UntouchedCase{"InvalidJson", R"({"hooks": )", "Could not parse "},
                                           UntouchedCase{"Unreadable", nullptr, "Could not read "}),
                         [](const auto& row) { return std::string(row.param.name); });

struct LocationCase {
    const char* name;
    const char* claudeHome; // null: unset; relative to the temporary folder when it starts with "@"
    const char* written;    // relative to the temporary folder; null: nothing written
    const char* message;
};

class HooksLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(HooksLocation, FollowsClaudeHomeWhenItIsAnAbsolutePath) {
    test::TempDir dir;
    test::ScopedEnv home("HOME", dir.path().c_str());
    std::string claudeHome = GetParam().claudeHome ? GetParam().claudeHome : "";
    if (claudeHome.starts_with("@"))
        claudeHome = (dir.path() / claudeHome.substr(1)).string();
    test::ScopedEnv variable("CLAUDE_HOME", GetParam().claudeHome ? claudeHome.c_str() : nullptr);
    const fs::path workingDirectory = fs::current_path();
    fs::current_path(dir.path());

    const Result result = AgentEventHooksInstaller::installClaudeHooks();
    fs::current_path(workingDirectory);
    EXPECT_EQ(result, (Result{GetParam().written != nullptr, GetParam().message}));
    if (GetParam().written) {
        EXPECT_EQ(test::readFile(dir.path() / GetParam().written), golden("no-file.json"));
        EXPECT_EQ(AgentEventHooksInstaller::defaultSettingsURL(), dir.path() / GetParam().written);
    } else {
        EXPECT_TRUE(fs::is_empty(dir.path()));
        EXPECT_EQ(AgentEventHooksInstaller::defaultSettingsURL(), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, HooksLocation,
    ::testing::Values(
        LocationCase{"Unset", nullptr, ".claude/settings.json", kInstalled.message.c_str()},
        LocationCase{"EmptyCountsAsUnset", "", ".claude/settings.json", kInstalled.message.c_str()},
        LocationCase{"AbsoluteFolder", "@custom/claude", "custom/claude/settings.json", kInstalled.message.c_str()},
        LocationCase{"RelativeFolderRefused", "cfg", nullptr,
                     "CLAUDE_HOME is not an absolute path (cfg) — leaving Claude Code's settings untouched"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AgentEventHooksInstaller, LinkedSettingsFileStaysLinked) {
    test::TempDir dir;
    const fs::path real = dir.write("dotfiles/claude/settings.json", R"({"model": "opus"})");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(dir.path() / ".claude");
    const fs::path link = dir.path() / ".claude" / "settings.json";
    fs::create_symlink("../dotfiles/claude/settings.json", link);

    EXPECT_EQ(AgentEventHooksInstaller::installClaudeHooks(link), kInstalled);
    EXPECT_EQ(fs::read_symlink(link), "../dotfiles/claude/settings.json");
    const Json written = Json::parse(test::readFile(real));
    EXPECT_EQ(written["model"], "opus");
    EXPECT_EQ(written["hooks"], AgentEventHooksInstaller::hookConfiguration());
    EXPECT_EQ(test::modeOf(real), 0640u);
    EXPECT_EQ(test::readFile(dir.path() / ".claude" / "settings.json.kelvra-backup"), R"({"model": "opus"})");
    EXPECT_FALSE(fs::exists(dir.path() / "dotfiles" / "claude" / "settings.json.kelvra-backup"));
}

struct CommandCase {
    std::string name;
    std::string shell;
    std::string command;
    CLIAgentEventType event;
    std::optional<std::string> summary;
};

// Every installed command, as the configuration holds it, beside the event its row must send.
std::vector<CommandCase> commandCases() {
    struct Row {
        const char* name;
        const char* hook;
        const char* matcher;
        CLIAgentEventType event;
        const char* summary;
    };
    const Row rows[] = {
        {"PromptSubmit", "UserPromptSubmit", nullptr, CLIAgentEventType::promptSubmit, nullptr},
        {"PermissionPrompt", "Notification", "permission_prompt", CLIAgentEventType::permissionRequest,
         "Waiting for permission"},
        {"IdlePrompt", "Notification", "idle_prompt", CLIAgentEventType::idlePrompt, nullptr},
        {"AskUserQuestion", "PreToolUse", "AskUserQuestion", CLIAgentEventType::questionAsked, "Waiting for your answer"},
        {"ToolComplete", "PostToolUse", "*", CLIAgentEventType::toolComplete, nullptr},
        {"Stop", "Stop", nullptr, CLIAgentEventType::stop, nullptr},
    };
    const Json configuration = AgentEventHooksInstaller::hookConfiguration();
    std::vector<CommandCase> cases;
    for (const Row& row : rows)
        for (const Json& entry : configuration.at(row.hook)) {
            if (entry.contains("matcher") != (row.matcher != nullptr) ||
                (row.matcher && entry.at("matcher") != row.matcher))
                continue;
            EXPECT_EQ(entry.at("hooks").size(), 1u);
            const std::string command = entry.at("hooks")[0].at("command");
            for (const char* shell : {"/usr/bin/dash", "/bin/bash"})
                cases.push_back({std::string(row.name) + (std::string(shell).ends_with("dash") ? "Dash" : "Bash"), shell,
                                 command, row.event, row.summary ? std::optional<std::string>(row.summary) : std::nullopt});
        }
    return cases;
}

class HookCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(HookCommand, PrintsItsEventToTheTerminal) {
    test::PtyRun run;
    run.start(GetParam().shell, {"-c", GetParam().command}, test::environmentWith({}));
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exitStatus, 0);
    test::waitUntil([&] { return run.output.contains('\a'); });
    const auto payloads = test::oscPayloads(run.output, {"777;"});
    ASSERT_EQ(payloads.size(), 1u) << run.output.toStdString();
    const auto event = CLIAgentEvent::parse(std::string_view(payloads[0]).substr(4));
    ASSERT_TRUE(event) << payloads[0];
    EXPECT_EQ(event->type, GetParam().event);
    EXPECT_EQ(event->agent, "claude");
    EXPECT_EQ(event->summary, GetParam().summary);
}

// Without a controlling terminal the write fails, and the hook still exits 0 and prints nothing.
TEST_P(HookCommand, ExitsZeroWithoutATerminal) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::execl(GetParam().shell.c_str(), GetParam().shell.c_str(), "-c", GetParam().command.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, std::size_t(n));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookCommand, ::testing::ValuesIn(commandCases()),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
