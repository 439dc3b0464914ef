#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Assistant/AssistantShortcut.h"
#include "Terminal/GridEngine.h"
#include "Terminal/TerminalLinkPolicy.h"
#include "Input/KeyChord.h"
#include "Input/ShortcutAction.h"
#include "Input/ShortcutOwner.h"
#include "Settings/AIBackend.h"
#include "Sidebar/GitSidebarSection.h"
#include "Sidebar/SidebarTool.h"
#include "core/StoreJson.h"

namespace kelvra {

// Every user setting of the application in one value, kept by SettingsStore as settings.json
// in the data directory and the secret store. The application model holds the current value
// and saves it after each change; every feature reads its settings from it. Copies are
// independent. Widths, offsets and sizes are in points.
struct AppSettings final {
    std::string themeName = "Dark";
    double fontSize = 13;
    std::string fontName = "SF Mono";
    std::string verticalTabsGranularity = "workspaces";
    bool showVerticalTabsPanel = true;
    bool showFileTreePanel = false;
    double workspacePanelWidth = 260;
    std::optional<SidebarTool> activeSidebarTool = SidebarTool::files;
    double gitPanelWidth = 420;
    GitSidebarSection gitSidebarSection = GitSidebarSection::changes;
    double browserPanelWidth = 480;
    bool showToolSidebar = true;
    std::int64_t toolSidebarRevision = currentToolSidebarRevision;
    double toolSidebarWidth = 336;
    bool dimInactivePanes = true;
    bool confirmPaneClose = true;
    bool showActivePaneBorder = true;
    bool showBlockDividers = true;
    std::int64_t copyOutputLineCount = 200;
    bool restoreSessionOnLaunch = true;
    bool backupAutomatically = true;
    bool notifyOnBlockedAgent = true;
    bool showMenuBarStatusItem = true;
    TerminalEnginePreference terminalEngine = TerminalEnginePreference::automatic;
    TerminalLinkPolicy terminalLinkPolicy = TerminalLinkPolicy::ask;
    bool importClaudeSlashCommands = true;
    bool syncSlashCommandsToAgents = true;
    bool expandCollapsedPastes = true;
    bool crewEnabled = true;
    bool crewAutoWorktree = true;
    bool crewAutoDelivery = false;
    std::vector<std::string> crewRegisteredCLIs;
    bool agentCheckpointsEnabled = true;
    std::int64_t checkpointRetentionCount = 100;
    bool appLockBiometricsEnabled = true;
    std::int64_t appLockTimeoutMinutes = 5;
    std::string openAIAPIKey; // secret
    std::string openAIPromptModel = defaultPromptModel;
    std::string openAIRealtimeModel = "gpt-realtime-2";
    std::string openAIRealtimeVoice = "marin";
    std::string openAILiveBackendModel = "gpt-5.6-terra";
    AIBackend aiBackend = AIBackend::openAI;
    std::string openAIBaseURL;
    std::string localAIModel;
    std::string verezaSSHHost;
    std::string verezaSSHUser;
    std::int64_t verezaSSHPort = 22;
    std::string verezaSSHIdentityFile;
    std::string verezaHomePath = "~/.vereza";
    std::string cloudSessionModel = "gpt-5.6-sol";
    std::string anthropicAPIKey;      // secret
    std::string verezaGitHubToken;    // secret
    std::string anthropicAdminAPIKey; // secret
    double anthropicCreditAlertUSD = 10;
    double anthropicMonthlyLimitUSD = 0;
    std::string quennmarkAPIKey; // secret
    std::string quennmarkSelectedProjectID;
    std::string linearSelectedScope;
    bool usageTrackingEnabled = true;
    std::vector<std::string> usageDisabledProviders;
    std::optional<std::string> sidebarUsagePinnedProvider;
    std::optional<std::string> whatsNewSeenVersion;
    std::int64_t usageRefreshMinutes = 5;
    bool assistantBarOpen = true;
    double assistantBarOffsetX = 0;
    double assistantBarOffsetY = 0;
    double assistantCardWidth = 400;
    double assistantCardHeight = 480;
    AssistantShortcut assistantBarShortcut;
    bool assistantWebSearchEnabled = true;
    // Action raw value to the user's chord; an empty key leaves the action unassigned. Holds only
    // what sanitizedShortcutOverrides keeps.
    std::map<std::string, KeyChord> shortcutOverrides;
    bool memoryEnabled = true;
    std::int64_t memoryCaptureSeconds = 2;
    bool memoryDistillOnClose = true;
    std::string memoryRemoteURL;
    std::string memoryRemoteToken; // secret
    bool memoryRecycleNudgeEnabled = true;
    std::int64_t memoryRecycleNudgeThresholdKTokens = 100;
    bool memoryRecycleReviewBriefing = true;
    bool setupOnboardingShown = false;

    static constexpr std::int64_t currentToolSidebarRevision = 3;
    static constexpr const char* defaultPromptModel = "gpt-5.6-terra";
    static constexpr std::array<std::string_view, 2> retiredPromptModels{"gpt-4o-mini", "gpt-5-mini"};

    // The accepted values of the settings chosen from a list, in the order they are offered.
    static constexpr std::array<std::int64_t, 5> appLockTimeoutMinuteOptions{5, 10, 20, 30, 60};
    static constexpr std::array<std::int64_t, 3> usageRefreshMinuteOptions{1, 5, 15};
    static constexpr std::array<std::int64_t, 3> memoryCaptureSecondOptions{1, 2, 5};
    static constexpr std::array<std::int64_t, 7> memoryNudgeThresholdKTokenOptions{50,  100, 150, 200,
                                                                                   500, 700, 1000};
    static constexpr double minimumFontSize = 9;
    static constexpr double maximumFontSize = 22;
    static constexpr std::int64_t minimumCheckpointRetention = 10;
    static constexpr std::int64_t maximumCheckpointRetention = 500;

    // The settings keys that hold secrets. They stay fields of the value but are kept by the
    // secret store, never in settings.json (SettingsStore moves those of an older file).
    static constexpr std::array<std::string_view, 6> secretKeys{"openAIAPIKey",      "anthropicAPIKey",
                                                                "verezaGitHubToken", "anthropicAdminAPIKey",
                                                                "quennmarkAPIKey",   "memoryRemoteToken"};
    std::string& secret(std::string_view key);
    const std::string& secret(std::string_view key) const;

    // The file's JSON object: every key but the secrets; the optional keys only when set.
    Json toJson() const;
    // Reads any settings.json object, old ones included: missing keys take their defaults,
    // values outside their sets are replaced, old keys and values are migrated. Throws
    // DecodeError when the object cannot be used at all.
    static AppSettings fromJson(const Json& object);

    // The action's chord in force: its override (none when unassigned), else its default.
    std::optional<KeyChord> chord(ShortcutAction action) const;
    // Whether the user changed the action's chord (unassigning it counts).
    bool isShortcutCustomized(ShortcutAction action) const;
    // Who already holds `chord`: a reserved system shortcut, then the Kesta bar, then the first
    // action other than `excluding` whose chord in force it is.
    std::optional<ShortcutOwner> shortcutOwner(const KeyChord& chord,
                                               std::optional<ShortcutAction> excluding = std::nullopt) const;
    // The overrides the settings may hold: entries of known actions that are unassignments, or
    // valid chords with control, option or command (function keys need none) that differ from
    // the action's default, are not reserved and are not already taken by an earlier action;
    // then no override may shadow the default of an action that keeps its default.
    static std::map<std::string, KeyChord>
    sanitizedShortcutOverrides(const std::map<std::string, KeyChord>& raw);

    bool operator==(const AppSettings&) const = default;
};

} // namespace kelvra
