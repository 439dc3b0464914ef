#include "ToolInstallers/CrewInstaller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <QCoro/QCoroTask>

#include "Crew/CrewModel.h"
#include "FakeClaude.h"
#include "ParsedBack.h"
#include "ToolInstallers/ToolConfigFiles.h"
#include "ToolInstallers/ToolInstall.h"
#include "support/FileMode.h"
#include "support/ManualScheduler.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
namespace fs = std::filesystem;
using CLI = CrewInstaller::CLI;

namespace {

ToolInstall::Outcome registered(CLI cli) { return QCoro::waitFor(CrewInstaller::registerCLI(cli, test::testHome())); }
ToolInstall::Outcome unregistered(CLI cli) { return QCoro::waitFor(CrewInstaller::unregister(cli, test::testHome())); }

class CrewInstallerTest : public testing::Test {
protected:
    fs::path home = test::testHome();
    fs::path installed = home / ".kelvra-ide/bin/kelvra-crew";
};

TEST_F(CrewInstallerTest, InstallCopiesOnlyWhatDiffersAndReplacesInOneStep) {
    ASSERT_TRUE(CrewInstaller::installBinary(KELVRA_CREW_TOOL, installed));
    EXPECT_EQ(test::modeOf(installed), 0755u);
    EXPECT_EQ(test::modeOf(installed.parent_path()), 0755u);
    EXPECT_TRUE(test::readFile(installed) == test::readFile(KELVRA_CREW_TOOL));

    const auto stamp = fs::last_write_time(installed);
    EXPECT_FALSE(CrewInstaller::installBinary(KELVRA_CREW_TOOL, installed));
    EXPECT_EQ(fs::last_write_time(installed), stamp);

    // A different program is replaced by a rename: a reader holding the old file keeps it whole.
    test::putFile(installed, "old program");
    fs::permissions(installed, fs::perms(0700));
    std::ifstream held(installed);
    EXPECT_TRUE(CrewInstaller::installBinary(KELVRA_CREW_TOOL, installed));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "old program");
    EXPECT_EQ(test::modeOf(installed), 0755u);
    EXPECT_TRUE(test::readFile(installed) == test::readFile(KELVRA_CREW_TOOL));
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(CrewInstallerTest, AFailedCopyLeavesWhatWasThere) {
    // A folder in the program's place cannot be replaced by a rename; nothing is deleted first.
    test::putFile(installed / "keep", "kept");
    EXPECT_THROW(CrewInstaller::installBinary(KELVRA_CREW_TOOL, installed), std::exception);
    EXPECT_EQ(test::readFile(installed / "keep"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);
}

struct RegisteredRow {
    std::string name;
    CLI cli;
    std::string file;
    std::string text;
    bool expected;
};

class IsRegistered : public testing::TestWithParam<RegisteredRow> {};

TEST_P(IsRegistered, ReadsTheFileOnly) {
    test::putFile(test::testHome() / GetParam().file, GetParam().text);
    EXPECT_EQ(CrewInstaller::isRegistered(GetParam().cli, test::testHome()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, IsRegistered,
    testing::Values(
        RegisteredRow{"ClaudeEntry", CLI::claudeCode, ".claude.json", R"({"mcpServers":{"kelvra-crew":null}})", true},
        RegisteredRow{"ClaudeOther", CLI::claudeCode, ".claude.json", R"({"mcpServers":{"x":{}}})", false},
        RegisteredRow{"GeminiServersArray", CLI::gemini, ".gemini/settings.json", R"({"mcpServers":["kelvra-crew"]})", false},
        RegisteredRow{"GeminiComments", CLI::gemini, ".gemini/settings.json", "// c\n{\"mcpServers\":{\"kelvra-crew\":{}}}", false},
        RegisteredRow{"OpenCodeUsesMcp", CLI::openCode, ".config/opencode/opencode.json", R"({"mcp":{"kelvra-crew":{}}})", true},
        RegisteredRow{"OpenCodeNotMcpServers", CLI::openCode, ".config/opencode/opencode.json", R"({"mcpServers":{"kelvra-crew":{}}})", false},
        RegisteredRow{"KimiEntry", CLI::kimi, ".kimi-code/mcp.json", R"({"mcpServers":{"kelvra-crew":1}})", true},
        RegisteredRow{"DroidTopArray", CLI::droid, ".factory/mcp.json", "[]", false},
        RegisteredRow{"CodexOwnTable", CLI::codex, ".codex/config.toml", "[mcp_servers.'kelvra-crew']\n", true},
        RegisteredRow{"CodexHandWritten", CLI::codex, ".codex/config.toml", "[mcp_servers]\nkelvra-crew = {}\n", true},
        RegisteredRow{"CodexMentionInComment", CLI::codex, ".codex/config.toml", "# [mcp_servers.kelvra-crew]\n", false}),
    [](const auto& row) { return row.param.name; });

TEST_F(CrewInstallerTest, MissingFilesAreNotRegistered) {
    for (const CLI cli : CrewInstaller::allCLIs())
        EXPECT_FALSE(CrewInstaller::isRegistered(cli, home)) << CrewInstaller::rawValue(cli);
}

TEST_F(CrewInstallerTest, RegisterNeedsTheInstalledProgramAndWritesNothingWithout) {
    for (const CLI cli : CrewInstaller::allCLIs())
        EXPECT_EQ(registered(cli), ToolInstall::Outcome::failure("Install the helper first."));
    EXPECT_TRUE(fs::is_empty(home) || !fs::exists(home / ".codex"));
    EXPECT_FALSE(fs::exists(home / ".config/opencode"));
}

TEST_F(CrewInstallerTest, RegisterAndUnregisterEachFile) {
    CrewInstaller::installBinary(KELVRA_CREW_TOOL, installed);
    const std::string program = installed.string();
    EXPECT_EQ(registered(CLI::openCode), ToolInstall::Outcome::success("Added to OpenCode."));
    EXPECT_EQ(test::parsedBack(home / ".config/opencode/opencode.json", false),
              R"({"$schema":"https://opencode.ai/config.json","mcp":{"kelvra-crew":{"command":[")" + program +
                  R"(","mcp"],"enabled":true,"type":"local"}}})");
    EXPECT_EQ(registered(CLI::kimi), ToolInstall::Outcome::success("Added to Kimi Code."));
    EXPECT_EQ(test::parsedBack(home / ".kimi-code/mcp.json", false),
              R"({"mcpServers":{"kelvra-crew":{"args":["mcp"],"command":")" + program + R"("}}})");
    EXPECT_EQ(registered(CLI::codex), ToolInstall::Outcome::success("Added to Codex."));
    EXPECT_EQ(test::parsedBack(home / ".codex/config.toml", true),
              R"({"mcp_servers":{"kelvra-crew":{"args":["mcp"],"command":")" + program + R"("}}})");
    for (const CLI cli : {CLI::openCode, CLI::kimi, CLI::codex})
        EXPECT_TRUE(CrewInstaller::isRegistered(cli, home));

    EXPECT_EQ(unregistered(CLI::kimi), ToolInstall::Outcome::success("Removed Kimi Code."));
    EXPECT_EQ(test::parsedBack(home / ".kimi-code/mcp.json", false), R"({"mcpServers":{}})");
    EXPECT_EQ(unregistered(CLI::codex), ToolInstall::Outcome::success("Removed Codex."));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml"), "");
    // Removing from a missing file succeeds and creates nothing.
    EXPECT_EQ(unregistered(CLI::droid), ToolInstall::Outcome::success("Removed Droid."));
    EXPECT_FALSE(fs::exists(home / ".factory"));

    test::putFile(home / ".gemini/settings.json", "{\"a\": 1 // mine\n}");
    EXPECT_EQ(registered(CLI::gemini),
              ToolInstall::Outcome::failure("settings.json is not plain JSON, so it was left alone. Add the server by hand."));
}

TEST_F(CrewInstallerTest, ClaudeCodeThroughItsCommandLineWithAHomeThatNeedsQuoting) {
    const fs::path spaced = home / "my home";
    fs::create_directories(spaced);
    ::setenv("HOME", spaced.c_str(), 1);
    test::FakeClaude claude(spaced);
    const fs::path program = spaced / ".kelvra-ide/bin/kelvra-crew";
    CrewInstaller::installBinary(KELVRA_CREW_TOOL, program);

    EXPECT_EQ(QCoro::waitFor(CrewInstaller::registerCLI(CLI::claudeCode, spaced)),
              ToolInstall::Outcome::success("Added to Claude Code (user scope)."));
    EXPECT_EQ(claude.recorded(), "mcp\nremove\n--scope\nuser\nkelvra-crew\n---\nmcp\nadd\n--scope\nuser\n--transport\nstdio\n"
                                 "kelvra-crew\n--\n" + program.string() + "\nmcp\n---\n");
    EXPECT_EQ(ToolInstall::claudeRegistrationCommand("kelvra-crew", {program.string(), "mcp"}),
              "claude mcp remove --scope user kelvra-crew >/dev/null 2>&1; claude mcp add --scope user --transport stdio "
              "kelvra-crew -- '" + program.string() + "' mcp");
    EXPECT_EQ(ToolInstall::claudeRegistrationCommand("kelvra-crew", {"/plain/path", "mcp"}),
              "claude mcp remove --scope user kelvra-crew >/dev/null 2>&1; claude mcp add --scope user --transport stdio "
              "kelvra-crew -- /plain/path mcp");
}

TEST_F(CrewInstallerTest, ClaudeCodeFailuresCarryTheTailOfTheOutput) {
    test::FakeClaude claude;
    CrewInstaller::installBinary(KELVRA_CREW_TOOL, installed);
    claude.setMode("stderr");
    EXPECT_EQ(registered(CLI::claudeCode),
              ToolInstall::Outcome::failure("claude mcp add failed: " + std::string(289, 'x') + " end-of-err"));
    EXPECT_EQ(unregistered(CLI::claudeCode), ToolInstall::Outcome::failure(std::string(289, 'x') + " end-of-err"));
    claude.setMode("stdout");
    EXPECT_EQ(registered(CLI::claudeCode), ToolInstall::Outcome::failure("claude mcp add failed: only output"));
}

TEST_F(CrewInstallerTest, AShellRunPastItsTimeOutFails) {
    test::FakeClaude claude;
    claude.setMode("slow");
    const auto started = std::chrono::steady_clock::now();
    const ToolInstall::ShellResult result = QCoro::waitFor(
        ToolInstall::runLoginShell("claude mcp list", ToolInstall::TailTrim::trimmed, std::chrono::seconds(1)));
    EXPECT_FALSE(result.succeeded);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

TEST_F(CrewInstallerTest, ProvisioningPass) {
    test::FakeClaude claude;
    test::putFile(home / ".claude.json", "{}");
    test::putFile(home / ".codex/config.toml", "[mcp_servers]\nkelvra-crew = { command = \"/mine\" }\n");
    fs::create_directories(home / ".gemini");
    test::putFile(home / ".kimi-code/mcp.json", "{broken");
    fs::create_directories(home / ".factory");

    const CrewInstaller::Provisioned first = QCoro::waitFor(CrewInstaller::provision({"droid"}));
    EXPECT_EQ(first.added, (std::vector<CLI>{CLI::claudeCode, CLI::gemini}));
    EXPECT_EQ(first.offered, (std::vector<std::string>{"claudeCode", "codex", "gemini"}));
    EXPECT_TRUE(test::readFile(installed) == test::readFile(KELVRA_CREW_TOOL));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml"), "[mcp_servers]\nkelvra-crew = { command = \"/mine\" }\n");
    EXPECT_FALSE(fs::exists(home / ".codex/config.toml.kelvra-backup"));
    EXPECT_FALSE(fs::exists(home / ".factory/mcp.json"));
    EXPECT_FALSE(fs::exists(home / ".config/opencode"));

    // The failed one is tried again on the next pass; those offered are not touched again.
    test::putFile(home / ".kimi-code/mcp.json", "{}");
    const CrewInstaller::Provisioned second =
        QCoro::waitFor(CrewInstaller::provision({"droid", "claudeCode", "codex", "gemini"}));
    EXPECT_EQ(second.added, (std::vector<CLI>{CLI::kimi}));
    EXPECT_EQ(second.offered, (std::vector<std::string>{"kimi"}));
}

TEST_F(CrewInstallerTest, ClaudeFolderAloneIsNoMarker) {
    test::FakeClaude claude;
    fs::create_directories(home / ".claude");
    const CrewInstaller::Provisioned pass = QCoro::waitFor(CrewInstaller::provision({}));
    EXPECT_TRUE(pass.added.empty());
    EXPECT_TRUE(pass.offered.empty());
    EXPECT_EQ(claude.recorded(), "");
}

// --- From the crew model ---

class ProvisionHost final : public CrewHost {
public:
    std::vector<std::string> offered{"droid"};
    bool accounts = false;
    int reprovisions = 0;
    int settingsOpened = 0;
    std::vector<std::pair<std::string, ToastOptions>> toasts;
    std::vector<std::string> events;

    TerminalSession* terminalSession(const Uuid&) const override { return nullptr; }
    CLIAgentSessionTracker* agentTracker(const Uuid&) const override { return nullptr; }
    bool crewEnabled() const override { return true; }
    bool crewAutoDelivery() const override { return false; }
    bool crewAutoWorktree() const override { return false; }
    void closePane(const Uuid&) override {}
    std::optional<std::int32_t> shellProcessID(const Uuid&) const override { return std::nullopt; }
    std::vector<Workspace> workspaces() const override { return {}; }
    std::optional<Workspace> workspaceContaining(const Uuid&) const override { return std::nullopt; }
    std::vector<Uuid> terminalPanes() const override { return {}; }
    std::set<std::string> paneNames() const override { return {}; }
    void showToast(std::string text, ToastOptions options) override {
        events.push_back("toast");
        toasts.emplace_back(std::move(text), std::move(options));
    }
    void removeToast(const std::string&) override {}
    bool focusPane(const Uuid&) override { return false; }
    void bumpAgentStateSoon() override {}
    std::optional<Uuid> openCrewWorkerPane(const Uuid&, const CrewMember&, const std::string&,
                                           const std::optional<std::string>&, const CrewLaunchOptions&) override {
        return std::nullopt;
    }
    std::vector<std::string> crewRegisteredCLIs() const override { return offered; }
    void setCrewRegisteredCLIs(std::vector<std::string> rawValues) override { offered = std::move(rawValues); }
    bool hasSavedAgentAccounts() const override { return accounts; }
    QCoro::Task<void> reprovisionAgentAccounts() override {
        events.push_back("reprovision");
        ++reprovisions;
        co_return;
    }
    void openAgentSettings() override { ++settingsOpened; }
};

TEST_F(CrewInstallerTest, CrewModelRecordsTheUnionAndTellsWhatWasAdded) {
    test::FakeClaude claude;
    test::putFile(home / ".claude.json", "{}");
    fs::create_directories(home / ".codex");
    fs::create_directories(home / ".gemini");
    auto host = std::make_shared<ProvisionHost>();
    host->accounts = true;
    CrewModel crew(CrewStore(home / "crew.json"), {true, std::make_shared<test::ManualScheduler>(), {}});
    crew.setApp(host);

    crew.provisionTools();
    crew.provisionTools(); // a second call while a pass runs does nothing
    ASSERT_TRUE(test::waitUntil([&] { return !host->toasts.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(host->offered, (std::vector<std::string>{"claudeCode", "codex", "droid", "gemini"}));
    EXPECT_EQ(host->events, (std::vector<std::string>{"reprovision", "toast"}));
    ASSERT_EQ(host->toasts.size(), 1u);
    const auto& [text, options] = host->toasts.front();
    EXPECT_EQ(text, "Crew tools added to Claude Code, Codex and Gemini");
    EXPECT_EQ(options.detail, "Agents in a workspace can now see and message each other. Agents already running pick "
                              "this up on their next start.");
    EXPECT_FALSE(options.persistent);
    EXPECT_FALSE(options.objectID);
    EXPECT_EQ(options.kind, ToastKind::success);
    ASSERT_TRUE(options.action);
    EXPECT_EQ(options.action->label, "Settings");
    EXPECT_FALSE(options.action->prominent);
    options.action->handler();
    EXPECT_EQ(host->settingsOpened, 1);
    // Claude Code was registered once: the second call started no pass of its own.
    const std::string calls = claude.recorded();
    EXPECT_EQ(calls.find("add"), calls.rfind("add"));
}

} // namespace
