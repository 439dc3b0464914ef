#include "Settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include "MemorySecretStore.h"
#include "SettingsFileTest.h"
#include "core/DataPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using namespace ModifierFlag;
using test::MemorySecretStore;

class SettingsStoreTest : public test::SettingsFileTest {
protected:
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(file().parent_path()))
            if (entry.path().filename().string().starts_with("settings.json.unreadable-"))
                found.push_back(entry.path());
        return found;
    }
};

// Every field away from its default, each already within the decoder's rules.
AppSettings everyFieldChanged() {
    AppSettings s;
    s.themeName = "Solarized Light";
    s.fontSize = 15.5;
    s.fontName = "JetBrains Mono";
    s.verticalTabsGranularity = "panes";
    s.showVerticalTabsPanel = false;
    s.showFileTreePanel = true;
    s.workspacePanelWidth = 280.5;
    s.activeSidebarTool = SidebarTool::chat;
    s.gitPanelWidth = 400;
    s.gitSidebarSection = GitSidebarSection::issues;
    s.browserPanelWidth = 500;
    s.showToolSidebar = false;
    s.toolSidebarWidth = 350;
    s.dimInactivePanes = false;
    s.confirmPaneClose = false;
    s.showActivePaneBorder = false;
    s.showBlockDividers = false;
    s.copyOutputLineCount = 500;
    s.restoreSessionOnLaunch = false;
    s.backupAutomatically = false;
    s.notifyOnBlockedAgent = false;
    s.showMenuBarStatusItem = false;
    s.terminalEngine = TerminalEnginePreference::builtin;
    s.terminalLinkPolicy = TerminalLinkPolicy::kelvraBrowser;
    s.importClaudeSlashCommands = false;
    s.syncSlashCommandsToAgents = false;
    s.expandCollapsedPastes = false;
    s.crewEnabled = false;
    s.crewAutoWorktree = false;
    s.crewAutoDelivery = true;
    s.crewRegisteredCLIs = {"claude", "codex"};
    s.agentCheckpointsEnabled = false;
    s.checkpointRetentionCount = 250;
    s.appLockBiometricsEnabled = false;
    s.appLockTimeoutMinutes = 60;
    s.openAIAPIKey = "sk-openai";
    s.openAIPromptModel = "gpt-5.6-sol";
    s.openAIRealtimeModel = "gpt-realtime-3";
    s.openAIRealtimeVoice = "quartz";
    s.openAILiveBackendModel = "gpt-5.6-sol";
    s.aiBackend = AIBackend::local;
    s.openAIBaseURL = "http://localhost:11434/v1";
    s.localAIModel = "llama3.1";
    s.verezaSSHHost = "vps.example";
    s.verezaSSHUser = "deploy";
    s.verezaSSHPort = 2222;
    s.verezaSSHIdentityFile = "~/.ssh/vereza_vps";
    s.verezaHomePath = "/srv/vereza";
    s.cloudSessionModel = "gpt-5.6-terra";
    s.anthropicAPIKey = "sk-ant";
    s.verezaGitHubToken = "ghp_token";
    s.anthropicAdminAPIKey = "sk-ant-admin";
    s.anthropicCreditAlertUSD = 25.5;
    s.anthropicMonthlyLimitUSD = 300;
    s.quennmarkAPIKey = "qm-token";
    s.quennmarkSelectedProjectID = "P-1";
    s.linearSelectedScope = "team:ENG";
    s.usageTrackingEnabled = false;
    s.usageDisabledProviders = {"grok", "kimi"};
    s.sidebarUsagePinnedProvider = "codex";
    s.whatsNewSeenVersion = "1.4.0";
    s.usageRefreshMinutes = 15;
    s.assistantBarOpen = false;
    s.assistantBarOffsetX = -12.5;
    s.assistantBarOffsetY = 40;
    s.assistantCardWidth = 420;
    s.assistantCardHeight = 500;
    s.assistantBarShortcut = {"k", control | option};
    s.assistantWebSearchEnabled = false;
    s.shortcutOverrides = {
        {"dashboard", {"d", control | command}}, {"newTab", {"", 0}}, {"plugins", {"f7", 0}}};
    s.memoryEnabled = false;
    s.memoryCaptureSeconds = 5;
    s.memoryDistillOnClose = false;
    s.memoryRemoteURL = "https://memory.example/mcp";
    s.memoryRemoteToken = "mem-token";
    s.memoryRecycleNudgeEnabled = false;
    s.memoryRecycleNudgeThresholdKTokens = 1000;
    s.memoryRecycleReviewBriefing = false;
    s.setupOnboardingShown = true;
    return s;
}

TEST_F(SettingsStoreTest, NoFileGivesDefaultsAndWritesNothing) {
    SettingsStore store;
    EXPECT_EQ(load(store), AppSettings{});
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsStoreTest, EveryKeySurvivesSaveAndLoad) {
    MemorySecretStore::Contents keyring;
    const AppSettings saved = everyFieldChanged();
    SettingsStore writer(std::make_unique<MemorySecretStore>(keyring));
    EXPECT_TRUE(save(writer, saved));
    SettingsStore reader(std::make_unique<MemorySecretStore>(keyring));
    EXPECT_EQ(load(reader), saved);
}

TEST_F(SettingsStoreTest, SecretsNeverReachTheFile) {
    MemorySecretStore::Contents keyring;
    SettingsStore store(std::make_unique<MemorySecretStore>(keyring));
    save(store, everyFieldChanged());
    const std::string bytes = test::readFile(file());
    for (const char* secret : {"sk-openai", "sk-ant", "ghp_token", "qm-token", "mem-token"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    for (std::string_view key : AppSettings::secretKeys)
        EXPECT_FALSE(savedJson().contains(key)) << key;
    EXPECT_EQ(keyring.secrets.at("openAIAPIKey"), "sk-openai");
    EXPECT_EQ(keyring.secrets.size(), 6u);
}

TEST_F(SettingsStoreTest, SecretOfAnOlderFileMovesToTheStoreOnSave) {
    writeFile(R"({"openAIAPIKey":"sk-legacy","themeName":"Nord"})");
    MemorySecretStore::Contents keyring;
    keyring.secrets["openAIAPIKey"] = "sk-older-keyring-value";
    SettingsStore store(std::make_unique<MemorySecretStore>(keyring));
    const AppSettings loaded = load(store);
    EXPECT_EQ(loaded.openAIAPIKey, "sk-legacy");
    EXPECT_EQ(loaded.themeName, "Nord");
    EXPECT_TRUE(save(store, loaded));
    EXPECT_EQ(keyring.secrets.at("openAIAPIKey"), "sk-legacy");
    EXPECT_EQ(test::readFile(file()).find("sk-legacy"), std::string::npos);
}

TEST_F(SettingsStoreTest, DefaultsWriteEveryKeyButSecretsAndUnsetOptionals) {
    SettingsStore store;
    save(store, AppSettings{});
    const Json json = savedJson();
    // 80 keys less the six secrets and the two optionals that hold none.
    EXPECT_EQ(json.size(), 72u);
    EXPECT_FALSE(json.contains("sidebarUsagePinnedProvider"));
    EXPECT_FALSE(json.contains("showGitPanel"));
    EXPECT_EQ(json.at("activeSidebarTool"), "files");
    EXPECT_EQ(json.at("assistantBarShortcut"), Json::parse(R"({"key":" ","modifiers":262144})"));
    EXPECT_EQ(json.at("aiBackend"), "openai");

    AppSettings noTool;
    noTool.activeSidebarTool.reset();
    save(store, noTool);
    EXPECT_EQ(savedJson().size(), 71u);
}

TEST_F(SettingsStoreTest, FileIsOwnerOnlyWithSortedKeys) {
    SettingsStore store;
    save(store, everyFieldChanged());
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string bytes = test::readFile(file());
    std::vector<std::string> keys;
    for (std::size_t at = bytes.find("\n  \""); at != std::string::npos; at = bytes.find("\n  \"", at + 1))
        keys.push_back(bytes.substr(at + 4, bytes.find('"', at + 4) - at - 4));
    EXPECT_EQ(keys.size(), 74u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

struct UnusableRow {
    const char* name;
    std::string bytes;
};

class UnusableSettingsFileTest : public SettingsStoreTest, public testing::WithParamInterface<UnusableRow> {};

// The defaults apply, and the damaged file is kept aside instead of being overwritten by the
// next save.
TEST_P(UnusableSettingsFileTest, GivesDefaultsAndKeepsTheFileAside) {
    writeFile(GetParam().bytes);
    SettingsStore store;
    EXPECT_EQ(load(store), AppSettings{});
    EXPECT_FALSE(fs::exists(file()));
    const auto aside = setAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside.front()), GetParam().bytes);
    save(store, AppSettings{});
    EXPECT_EQ(test::readFile(aside.front()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableSettingsFileTest,
    testing::Values(UnusableRow{"NotJson", "{\"themeName\": "}, UnusableRow{"TopLevelArray", "[]"},
                    UnusableRow{"WrongTypeOfPlainKey", R"({"fontSize":"13"})"},
                    UnusableRow{"OneByteOverTheLimit",
                                "{\"themeName\":\"" + std::string(1048577 - 16, 'x') + "\"}"}),
    [](const auto& row) { return std::string(row.param.name); });

// A FIFO left at the settings path must not block start-up waiting for a writer; it is set aside
// like any file that cannot be used.
TEST_F(SettingsStoreTest, FifoAtThePathIsSetAsideWithoutWaiting) {
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    SettingsStore store;
    EXPECT_EQ(load(store), AppSettings{});
    const auto aside = setAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_fifo(aside.front()));
    save(store, AppSettings{});
    EXPECT_TRUE(fs::is_regular_file(file()));
}

TEST_F(SettingsStoreTest, FileAtTheLimitIsRead) {
    const std::string bytes = "{\"themeName\":\"" + std::string(1048576 - 16, 'x') + "\"}";
    ASSERT_EQ(bytes.size(), 1048576u);
    writeFile(bytes);
    SettingsStore store;
    EXPECT_EQ(load(store).themeName.size(), 1048576u - 16);
}

TEST_F(SettingsStoreTest, ClampedValuesReachTheFileOnlyWithTheNextSave) {
    const std::string bytes = R"({"fontSize":40,"toolSidebarRevision":1})";
    writeFile(bytes);
    SettingsStore store;
    const AppSettings loaded = load(store);
    EXPECT_EQ(test::readFile(file()), bytes);
    save(store, loaded);
    EXPECT_EQ(savedJson().at("fontSize"), 22.0);
    EXPECT_EQ(savedJson().at("toolSidebarRevision"), 3);
}

} // namespace
} // namespace kelvra
