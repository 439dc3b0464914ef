#include "Agents/AgentInstallScanner.h"
#include "Agents/CLIAgent.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

fs::path writeExecutable(const TempDir& dir, const fs::path& relative) {
    const fs::path file = dir.write(relative, "#!/bin/sh\nexit 0\n");
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

// --- detect -----------------------------------------------------------------------------------

struct DetectRow {
    const char* name;
    const char* command;
    std::optional<CLIAgent> expected;
};

// Shim targets for the bare name "agent"; anything else resolves to nothing.
std::optional<std::string> fakeShim(const std::string& word) {
    static const std::map<std::string, std::string> targets{
        {"agent", "/home/u/.grok/bin/agent"},
        {"/x/cursor/agent", "/home/u/.local/share/cursor-agent/versions/1/cursor-agent"},
        {"/x/dotcursor/agent", "/home/u/.cursor/bin/agent"},
        {"/x/grokfile/agent", "/opt/tools/grok-cli"},
        {"/x/other/agent", "/usr/local/bin/some-agent"},
    };
    const auto it = targets.find(word);
    if (it == targets.end())
        return std::nullopt;
    return it->second;
}

class DetectTest : public testing::TestWithParam<DetectRow> {};

TEST_P(DetectTest, RecognisesTheLaunchedAgent) {
    EXPECT_EQ(CLIAgent::detect(GetParam().command, fakeShim), GetParam().expected) << GetParam().command;
}

const DetectRow detectRows[] = {
    {"Bare", "claude", CLIAgent::claude},
    {"AssignmentsThenArgs", "FOO=1 BAR=2 codex --resume", CLIAgent::codex},
    {"EnvUnset", "env -u HOME gemini", CLIAgent::gemini},
    {"EnvLongUnset", "env --unset HOME droid", CLIAgent::droid},
    {"AbsoluteEnvWithAssignment", "/usr/bin/env FOO=bar opencode", CLIAgent::openCode},
    {"EnvOption", "env -i kimi", CLIAgent::kimi},
    {"QuotedAbsolutePath", "'/opt/homebrew/bin/claude' --continue", CLIAgent::claude},
    {"TildePath", "~/bin/claude", CLIAgent::claude},
    {"QuotedAssignmentWithBlank", "FOO=\"a b\" claude", CLIAgent::claude},
    {"CursorAgent", "cursor-agent -p hi", CLIAgent::cursorCLI},
    {"UnattendedLaunchLine", "codex --dangerously-bypass-approvals-and-sandbox -c x=y", CLIAgent::codex},
    {"Npx", "npx gemini-cli", std::nullopt},
    {"Sudo", "sudo claude", std::nullopt},
    {"CapitalLetter", "Claude", std::nullopt},
    {"LongerName", "claude-code", std::nullopt},
    {"LeadingOption", "-x claude", std::nullopt},
    {"OnlyAssignment", "FOO=1", std::nullopt},
    {"BareEnv", "env", std::nullopt},
    {"EnvUnsetWithoutCommand", "env -u", std::nullopt},
    {"EnvUnsetSwallowsAgentName", "env -u claude", std::nullopt},
    {"Empty", "", std::nullopt},
    {"Blanks", "   \t ", std::nullopt},
    {"UnknownNeverReturned", "unknown", std::nullopt},
    {"AgentShimInGrokFolder", "agent", CLIAgent::grok},
    {"AgentShimToCursorAgent", "/x/cursor/agent", CLIAgent::cursorCLI},
    {"AgentShimIntoDotCursor", "/x/dotcursor/agent", CLIAgent::cursorCLI},
    {"AgentShimGrokFileName", "/x/grokfile/agent", CLIAgent::grok},
    {"AgentShimUnclassified", "/x/other/agent", std::nullopt},
    {"AgentShimNotFound", "/nowhere/agent", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Lines, DetectTest, testing::ValuesIn(detectRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CLIAgentDetect, ResolvesAgentShimOnTheSearchPathThroughSymlinks) {
    TempDir dir;
    const fs::path target = writeExecutable(dir, ".grok/versions/2/grok");
    fs::create_directories(dir.path() / "bin");
    fs::create_symlink(target, dir.path() / "bin/agent");
    ScopedEnv path("PATH", (dir.path() / "bin").c_str());

    EXPECT_EQ(CLIAgent::realPath("agent"), target.string());
    EXPECT_EQ(CLIAgent::detect("agent --help"), CLIAgent::grok);
}

TEST(CLIAgentDetect, IgnoresAgentShimThatIsNotExecutable) {
    TempDir dir;
    dir.write(".cursor/bin/agent", "not executable");
    ScopedEnv path("PATH", (dir.path() / ".cursor/bin").c_str());
    EXPECT_EQ(CLIAgent::detect("agent"), std::nullopt);
}

TEST(CLIAgentDetect, RelativeCommandResolvesAgainstThePaneFolderOnly) {
    TempDir pane;
    TempDir elsewhere;
    writeExecutable(pane, "cursor-agent/agent");
    writeExecutable(elsewhere, ".grok/agent");
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere.path());

    EXPECT_EQ(CLIAgent::detect("./cursor-agent/agent", pane.path()), CLIAgent::cursorCLI);
    // The application's own folder is not the pane's: without one, a relative path means nothing.
    EXPECT_EQ(CLIAgent::detect("./.grok/agent"), std::nullopt);
    EXPECT_EQ(CLIAgent::realPath(".grok/agent"), std::nullopt);
    fs::current_path(previous);
}

TEST(CLIAgentDetect, TildeExpandsToHome) {
    TempDir homeDir;
    ScopedEnv homeVariable("HOME", homeDir.path().c_str());
    const fs::path home = homeDir.path();
    fs::create_directories(home / ".cursor/bin");
    const fs::path shim = home / ".cursor/bin/agent";
    std::ofstream(shim) << "#!/bin/sh\n";
    fs::permissions(shim, fs::perms::owner_all);
    EXPECT_EQ(CLIAgent::detect("~/.cursor/bin/agent"), CLIAgent::cursorCLI);
}

// --- catalogue --------------------------------------------------------------------------------

TEST(CLIAgentCatalog, CasesRosterAndRawValues) {
    std::vector<std::string> raw;
    for (CLIAgent agent : CLIAgent::allCases())
        raw.emplace_back(agent.rawValue());
    EXPECT_EQ(raw, (std::vector<std::string>{"claude", "gemini", "codex", "kimi", "amp", "droid", "openCode",
                                              "copilot", "pi", "auggie", "cursorCLI", "grok", "unknown"}));
    for (CLIAgent agent : CLIAgent::allCases())
        EXPECT_EQ(CLIAgent::fromRawValue(agent.rawValue()), agent);
    EXPECT_EQ(CLIAgent::fromRawValue("opencode"), std::nullopt);
    EXPECT_EQ(CLIAgent::fromRawValue(""), std::nullopt);

    const std::vector<CLIAgent> roster(CLIAgent::launchRoster().begin(), CLIAgent::launchRoster().end());
    EXPECT_EQ(roster, (std::vector<CLIAgent>{CLIAgent::claude, CLIAgent::codex, CLIAgent::gemini, CLIAgent::cursorCLI,
                                             CLIAgent::grok, CLIAgent::droid, CLIAgent::kimi, CLIAgent::copilot,
                                             CLIAgent::amp, CLIAgent::openCode, CLIAgent::pi, CLIAgent::auggie}));
}

struct LaunchRow {
    const char* name;
    CLIAgent agent;
    const char* displayName;
    const char* unattended;
};

class LaunchCommandTest : public testing::TestWithParam<LaunchRow> {};

TEST_P(LaunchCommandTest, NameAndUnattendedCommand) {
    EXPECT_EQ(GetParam().agent.displayName(), GetParam().displayName);
    EXPECT_EQ(GetParam().agent.unattendedLaunchCommand(), GetParam().unattended);
}

const LaunchRow launchRows[] = {
    {"Claude", CLIAgent::claude, "Claude Code", "claude --dangerously-skip-permissions"},
    {"Codex", CLIAgent::codex, "Codex",
     "codex --dangerously-bypass-approvals-and-sandbox -c tui.notification_condition=always -c "
     "tui.notification_method=osc9 -c 'tui.terminal_title=[\"app-name\",\"run-state\"]'"},
    {"Gemini", CLIAgent::gemini, "Gemini", "gemini --yolo"},
    {"Kimi", CLIAgent::kimi, "Kimi Code", "kimi --yolo"},
    {"Amp", CLIAgent::amp, "Amp", "amp --dangerously-allow-all"},
    {"Droid", CLIAgent::droid, "Droid", "droid --auto high"},
    {"OpenCode", CLIAgent::openCode, "OpenCode", "opencode --auto"},
    {"Copilot", CLIAgent::copilot, "Copilot", "copilot --allow-all"},
    {"Pi", CLIAgent::pi, "Pi", "pi"},
    {"Auggie", CLIAgent::auggie, "Auggie", "auggie"},
    {"Cursor", CLIAgent::cursorCLI, "Cursor", "cursor-agent --force"},
    {"Grok", CLIAgent::grok, "Grok", "grok --always-approve"},
    {"Unknown", CLIAgent::unknown, "CLI Agent", ""},
};

INSTANTIATE_TEST_SUITE_P(Agents, LaunchCommandTest, testing::ValuesIn(launchRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CLIAgentCatalog, ProbesLogosAndColours) {
    EXPECT_TRUE(CLIAgent(CLIAgent::unknown).probeBinaries().empty());
    EXPECT_EQ(CLIAgent(CLIAgent::cursorCLI).probeBinaries(), std::vector<std::string>{"cursor-agent"});

    for (CLIAgent agent : CLIAgent::allCases()) {
        const bool hasLogo = agent != CLIAgent::amp && agent != CLIAgent::auggie && agent != CLIAgent::unknown;
        EXPECT_EQ(agent.brandPathData().has_value(), hasLogo) << agent.rawValue();
    }

    EXPECT_EQ(CLIAgent(CLIAgent::codex).brandColor(), Color::fromRgb(0x10A37F));
    EXPECT_EQ(CLIAgent(CLIAgent::pi).brandColor(), Color::fromRgb(0x0FA47F));
    EXPECT_EQ(CLIAgent(CLIAgent::claude).brandColor(), Color::fromRgba(0xD97757FF));

    Theme light;
    light.foreground = Color::fromRgb(0x101010);
    EXPECT_EQ(CLIAgent(CLIAgent::kimi).chartColor(light), light.foreground.withOpacity(0.9));
    EXPECT_EQ(CLIAgent(CLIAgent::grok).chartColor(light), light.foreground.withOpacity(0.9));
    EXPECT_EQ(CLIAgent(CLIAgent::droid).chartColor(light), Color::fromRgb(0xFF5C0A));
}

// --- the installed-agent scan --------------------------------------------------------------------

TEST(AgentInstallScanner, ScanIsCachedForSixtySeconds) {
    TempDir bin;
    ScopedEnv path("PATH", bin.path().c_str());
    writeExecutable(bin, "codex");
    bin.write("gemini", "present but not executable");

    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    AgentInstallScanner scanner([&] { return now; });
    const auto before = scanner.scan();
    // Any agent of the real machine's fixed folders may show up too; ours must be there.
    EXPECT_NE(std::find(before.begin(), before.end(), CLIAgent::codex), before.end());
    EXPECT_EQ(std::find(before.begin(), before.end(), CLIAgent::gemini), before.end());

    writeExecutable(bin, "claude");
    now += std::chrono::milliseconds(59'999);
    EXPECT_EQ(scanner.scan(), before);

    now += std::chrono::milliseconds(1);
    const auto after = scanner.scan();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), CLIAgent::claude); // roster order: claude first
    EXPECT_NE(std::find(after.begin(), after.end(), CLIAgent::codex), after.end());
}

} // namespace
} // namespace kelvra
