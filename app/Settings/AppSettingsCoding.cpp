// The JSON form of AppSettings: every key written on save, and the lenient reading of any older
// settings.json with its defaults, clamps and migrations.
#include "Settings/AppSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvra {

namespace {

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw DecodeError(std::string("The settings key \"") + key + "\" must hold " + expected + ".");
}

template <class T, std::size_t N> bool contains(const std::array<T, N>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Reads the keys of one settings object. Absent and null are both "missing". The plain readers
// throw DecodeError for a value of the wrong type; the lenient ones treat it as missing.
class SettingsReader final {
public:
    explicit SettingsReader(const Json& object) : m_object(object) {}

    const Json* present(const char* key) const {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    void string(const char* key, std::string& field) const {
        if (const Json* v = present(key)) {
            if (!v->is_string())
                wrongType(key, "a string");
            field = v->get<std::string>();
        }
    }

    void optionalString(const char* key, std::optional<std::string>& field) const {
        field.reset();
        if (present(key))
            string(key, field.emplace());
    }

    void boolean(const char* key, bool& field) const {
        if (const Json* v = present(key)) {
            if (!v->is_boolean())
                wrongType(key, "true or false");
            field = v->get<bool>();
        }
    }

    // Integers and fractions alike.
    bool number(const char* key, double& field) const {
        if (const Json* v = present(key)) {
            if (!v->is_number())
                wrongType(key, "a number");
            field = v->get<double>();
            return true;
        }
        return false;
    }

    // A whole number in the signed 64-bit range; "5.0" counts, "5.5" does not.
    bool integer(const char* key, std::int64_t& field) const {
        const Json* v = present(key);
        if (!v)
            return false;
        if (v->is_number_unsigned()) {
            const auto value = v->get<std::uint64_t>();
            if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                wrongType(key, "a 64-bit integer");
            field = std::int64_t(value);
        } else if (v->is_number_integer()) {
            field = v->get<std::int64_t>();
        } else if (v->is_number_float()) {
            const double d = v->get<double>();
            // 2^63 itself is out of range; every double below it converts exactly.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::floor(d) != d)
                wrongType(key, "a whole number");
            field = std::int64_t(d);
        } else {
            wrongType(key, "a whole number");
        }
        return true;
    }

    // The array, or none when it is missing or (unless strict) not an array of strings.
    std::optional<std::vector<std::string>> strings(const char* key, bool strict) const {
        const Json* v = present(key);
        if (!v)
            return std::nullopt;
        const bool allStrings =
            v->is_array() && std::all_of(v->begin(), v->end(), [](const Json& e) { return e.is_string(); });
        if (!allStrings) {
            if (strict)
                wrongType(key, "an array of strings");
            return std::nullopt;
        }
        return v->get<std::vector<std::string>>();
    }

    // A string value, or none when missing or of another type.
    std::optional<std::string> lenientString(const char* key) const {
        const Json* v = present(key);
        if (!v || !v->is_string())
            return std::nullopt;
        return v->get<std::string>();
    }

    // Legacy flags: anything but a boolean true counts as false.
    bool legacyFlag(const char* key) const {
        const Json* v = present(key);
        return v && v->is_boolean() && v->get<bool>();
    }

private:
    const Json& m_object;
};

bool isBlankOfSpacesAndTabs(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

std::map<std::string, KeyChord> decodeOverrides(const Json* value) {
    std::map<std::string, KeyChord> raw;
    if (!value || !value->is_object())
        return raw;
    try {
        for (auto it = value->begin(); it != value->end(); ++it)
            raw[it.key()] = KeyChord::fromJson(it.value());
    } catch (const DecodeError&) {
        // One broken chord makes the whole map unreadable.
        raw.clear();
    }
    return raw;
}

} // namespace

Json AppSettings::toJson() const {
    Json o = Json::object();
    o["themeName"] = themeName;
    o["fontSize"] = fontSize;
    o["fontName"] = fontName;
    o["verticalTabsGranularity"] = verticalTabsGranularity;
    o["showVerticalTabsPanel"] = showVerticalTabsPanel;
    o["showFileTreePanel"] = showFileTreePanel;
    o["workspacePanelWidth"] = workspacePanelWidth;
    if (activeSidebarTool)
        o["activeSidebarTool"] = std::string(rawValue(*activeSidebarTool));
    o["gitPanelWidth"] = gitPanelWidth;
    o["gitSidebarSection"] = std::string(rawValue(gitSidebarSection));
    o["browserPanelWidth"] = browserPanelWidth;
    o["showToolSidebar"] = showToolSidebar;
    o["toolSidebarRevision"] = toolSidebarRevision;
    o["toolSidebarWidth"] = toolSidebarWidth;
    o["dimInactivePanes"] = dimInactivePanes;
    o["confirmPaneClose"] = confirmPaneClose;
    o["showActivePaneBorder"] = showActivePaneBorder;
    o["showBlockDividers"] = showBlockDividers;
    o["copyOutputLineCount"] = copyOutputLineCount;
    o["restoreSessionOnLaunch"] = restoreSessionOnLaunch;
    o["backupAutomatically"] = backupAutomatically;
    o["notifyOnBlockedAgent"] = notifyOnBlockedAgent;
    o["showMenuBarStatusItem"] = showMenuBarStatusItem;
    o["terminalEngine"] = kelvra::toJson(terminalEngine);
    o["terminalLinkPolicy"] = kelvra::toJson(terminalLinkPolicy);
    o["importClaudeSlashCommands"] = importClaudeSlashCommands;
    o["syncSlashCommandsToAgents"] = syncSlashCommandsToAgents;
    o["expandCollapsedPastes"] = expandCollapsedPastes;
    o["crewEnabled"] = crewEnabled;
    o["crewAutoWorktree"] = crewAutoWorktree;
    o["crewAutoDelivery"] = crewAutoDelivery;
    o["crewRegisteredCLIs"] = crewRegisteredCLIs;
    o["agentCheckpointsEnabled"] = agentCheckpointsEnabled;
    o["checkpointRetentionCount"] = checkpointRetentionCount;
    o["appLockBiometricsEnabled"] = appLockBiometricsEnabled;
    o["appLockTimeoutMinutes"] = appLockTimeoutMinutes;
    o["openAIPromptModel"] = openAIPromptModel;
    o["openAIRealtimeModel"] = openAIRealtimeModel;
    o["openAIRealtimeVoice"] = openAIRealtimeVoice;
    o["openAILiveBackendModel"] = openAILiveBackendModel;
    o["aiBackend"] = std::string(rawValue(aiBackend));
    o["openAIBaseURL"] = openAIBaseURL;
    o["localAIModel"] = localAIModel;
    o["verezaSSHHost"] = verezaSSHHost;
    o["verezaSSHUser"] = verezaSSHUser;
    o["verezaSSHPort"] = verezaSSHPort;
    o["verezaSSHIdentityFile"] = verezaSSHIdentityFile;
    o["verezaHomePath"] = verezaHomePath;
    o["cloudSessionModel"] = cloudSessionModel;
    o["anthropicCreditAlertUSD"] = anthropicCreditAlertUSD;
    o["anthropicMonthlyLimitUSD"] = anthropicMonthlyLimitUSD;
    o["quennmarkSelectedProjectID"] = quennmarkSelectedProjectID;
    o["linearSelectedScope"] = linearSelectedScope;
    o["usageTrackingEnabled"] = usageTrackingEnabled;
    o["usageDisabledProviders"] = usageDisabledProviders;
    if (sidebarUsagePinnedProvider)
        o["sidebarUsagePinnedProvider"] = *sidebarUsagePinnedProvider;
    if (whatsNewSeenVersion)
        o["whatsNewSeenVersion"] = *whatsNewSeenVersion;
    o["usageRefreshMinutes"] = usageRefreshMinutes;
    o["assistantBarOpen"] = assistantBarOpen;
    o["assistantBarOffsetX"] = assistantBarOffsetX;
    o["assistantBarOffsetY"] = assistantBarOffsetY;
    o["assistantCardWidth"] = assistantCardWidth;
    o["assistantCardHeight"] = assistantCardHeight;
    o["assistantBarShortcut"] = assistantBarShortcut.toJson();
    o["assistantWebSearchEnabled"] = assistantWebSearchEnabled;
    Json overrides = Json::object();
    for (const auto& [action, chord] : shortcutOverrides)
        overrides[action] = chord.toJson();
    o["shortcutOverrides"] = std::move(overrides);
    o["memoryEnabled"] = memoryEnabled;
    o["memoryCaptureSeconds"] = memoryCaptureSeconds;
    o["memoryDistillOnClose"] = memoryDistillOnClose;
    o["memoryRemoteURL"] = memoryRemoteURL;
    o["memoryRecycleNudgeEnabled"] = memoryRecycleNudgeEnabled;
    o["memoryRecycleNudgeThresholdKTokens"] = memoryRecycleNudgeThresholdKTokens;
    o["memoryRecycleReviewBriefing"] = memoryRecycleReviewBriefing;
    o["setupOnboardingShown"] = setupOnboardingShown;
    return o;
}

AppSettings AppSettings::fromJson(const Json& object) {
    if (!object.is_object())
        throw DecodeError("The settings file does not hold a JSON object.");
    const SettingsReader in(object);
    AppSettings s;

    in.string("themeName", s.themeName);
    in.string("fontName", s.fontName);
    in.string("verticalTabsGranularity", s.verticalTabsGranularity);

    in.number("fontSize", s.fontSize);
    s.fontSize = std::isfinite(s.fontSize) ? std::clamp(s.fontSize, minimumFontSize, maximumFontSize) : 13;

    in.boolean("showVerticalTabsPanel", s.showVerticalTabsPanel);
    in.boolean("showFileTreePanel", s.showFileTreePanel);
    in.number("workspacePanelWidth", s.workspacePanelWidth);

    // Older files kept separate git and browser panels instead of one tool sidebar.
    s.activeSidebarTool.reset();
    if (auto raw = in.lenientString("activeSidebarTool"))
        s.activeSidebarTool = sidebarToolFromRawValue(*raw);
    if (!s.activeSidebarTool) {
        if (in.legacyFlag("showGitPanel"))
            s.activeSidebarTool = SidebarTool::git;
        else if (in.legacyFlag("showBrowserPanel"))
            s.activeSidebarTool = SidebarTool::browser;
    }

    const bool hadGitPanelWidth = in.number("gitPanelWidth", s.gitPanelWidth);
    in.number("browserPanelWidth", s.browserPanelWidth);
    if (auto raw = in.lenientString("gitSidebarSection"))
        s.gitSidebarSection = gitSidebarSectionFromRawValue(*raw).value_or(GitSidebarSection::changes);

    if (in.present("showToolSidebar"))
        in.boolean("showToolSidebar", s.showToolSidebar);
    else
        s.showToolSidebar = s.activeSidebarTool && kind(*s.activeSidebarTool) == SidebarToolKind::panel;

    std::int64_t revision = 0;
    if (!in.integer("toolSidebarRevision", revision) || revision < currentToolSidebarRevision) {
        s.showToolSidebar = true;
        if (!s.activeSidebarTool)
            s.activeSidebarTool = SidebarTool::files;
    }
    s.toolSidebarRevision = currentToolSidebarRevision;

    if (!in.number("toolSidebarWidth", s.toolSidebarWidth))
        s.toolSidebarWidth = hadGitPanelWidth ? s.gitPanelWidth : 336;

    in.boolean("dimInactivePanes", s.dimInactivePanes);
    in.boolean("confirmPaneClose", s.confirmPaneClose);
    in.boolean("showActivePaneBorder", s.showActivePaneBorder);
    in.boolean("showBlockDividers", s.showBlockDividers);
    in.integer("copyOutputLineCount", s.copyOutputLineCount);
    in.boolean("restoreSessionOnLaunch", s.restoreSessionOnLaunch);
    in.boolean("backupAutomatically", s.backupAutomatically);
    in.boolean("notifyOnBlockedAgent", s.notifyOnBlockedAgent);
    in.boolean("showMenuBarStatusItem", s.showMenuBarStatusItem);

    if (in.present("terminalEngine")) {
        std::string raw;
        in.string("terminalEngine", raw);
        const auto engine = terminalEnginePreferenceFromRawValue(raw);
        if (!engine)
            throw DecodeError("The settings key \"terminalEngine\" holds an unknown engine.");
        s.terminalEngine = *engine;
    }
    if (auto raw = in.lenientString("terminalLinkPolicy"))
        if (const auto policy = terminalLinkPolicyFromRawValue(*raw))
            s.terminalLinkPolicy = *policy;

    in.boolean("importClaudeSlashCommands", s.importClaudeSlashCommands);
    in.boolean("syncSlashCommandsToAgents", s.syncSlashCommandsToAgents);
    in.boolean("expandCollapsedPastes", s.expandCollapsedPastes);
    in.boolean("crewEnabled", s.crewEnabled);
    in.boolean("crewAutoWorktree", s.crewAutoWorktree);
    in.boolean("crewAutoDelivery", s.crewAutoDelivery);
    if (auto clis = in.strings("crewRegisteredCLIs", false))
        s.crewRegisteredCLIs = std::move(*clis);

    in.boolean("agentCheckpointsEnabled", s.agentCheckpointsEnabled);
    in.integer("checkpointRetentionCount", s.checkpointRetentionCount);
    s.checkpointRetentionCount =
        std::clamp(s.checkpointRetentionCount, minimumCheckpointRetention, maximumCheckpointRetention);
    in.boolean("appLockBiometricsEnabled", s.appLockBiometricsEnabled);

    in.integer("appLockTimeoutMinutes", s.appLockTimeoutMinutes);
    if (!contains(appLockTimeoutMinuteOptions, s.appLockTimeoutMinutes))
        s.appLockTimeoutMinutes = 5;

    in.string("openAIAPIKey", s.openAIAPIKey);
    in.string("openAIPromptModel", s.openAIPromptModel);
    if (contains(retiredPromptModels, std::string_view(s.openAIPromptModel)))
        s.openAIPromptModel = defaultPromptModel;

    in.string("openAIRealtimeModel", s.openAIRealtimeModel);
    in.string("openAIRealtimeVoice", s.openAIRealtimeVoice);
    in.string("openAILiveBackendModel", s.openAILiveBackendModel);
    in.string("openAIBaseURL", s.openAIBaseURL);
    in.string("localAIModel", s.localAIModel);

    std::optional<AIBackend> backend;
    if (auto raw = in.lenientString("aiBackend"))
        backend = aiBackendFromRawValue(*raw);
    if (backend) {
        s.aiBackend = *backend;
    } else if (!isBlankOfSpacesAndTabs(s.openAIBaseURL)) {
        // Before the back end was a setting, a base URL meant a local server, and the prompt
        // model named that server's model.
        s.aiBackend = AIBackend::local;
        if (s.localAIModel.empty())
            s.localAIModel = s.openAIPromptModel;
        s.openAIPromptModel = defaultPromptModel;
    } else {
        s.aiBackend = AIBackend::openAI;
    }

    in.string("verezaSSHHost", s.verezaSSHHost);
    in.string("verezaSSHUser", s.verezaSSHUser);
    in.integer("verezaSSHPort", s.verezaSSHPort);
    in.string("verezaSSHIdentityFile", s.verezaSSHIdentityFile);
    in.string("verezaHomePath", s.verezaHomePath);
    in.string("cloudSessionModel", s.cloudSessionModel);
    in.string("anthropicAPIKey", s.anthropicAPIKey);
    in.string("verezaGitHubToken", s.verezaGitHubToken);
    in.string("anthropicAdminAPIKey", s.anthropicAdminAPIKey);
    in.number("anthropicCreditAlertUSD", s.anthropicCreditAlertUSD);
    in.number("anthropicMonthlyLimitUSD", s.anthropicMonthlyLimitUSD);
    in.string("quennmarkAPIKey", s.quennmarkAPIKey);
    in.string("quennmarkSelectedProjectID", s.quennmarkSelectedProjectID);
    in.string("linearSelectedScope", s.linearSelectedScope);
    in.boolean("usageTrackingEnabled", s.usageTrackingEnabled);

    if (auto providers = in.strings("usageDisabledProviders", true))
        s.usageDisabledProviders = std::move(*providers);
    in.optionalString("sidebarUsagePinnedProvider", s.sidebarUsagePinnedProvider);
    in.optionalString("whatsNewSeenVersion", s.whatsNewSeenVersion);

    in.boolean("memoryEnabled", s.memoryEnabled);
    in.integer("memoryCaptureSeconds", s.memoryCaptureSeconds);
    if (!contains(memoryCaptureSecondOptions, s.memoryCaptureSeconds))
        s.memoryCaptureSeconds = 2;
    in.boolean("memoryDistillOnClose", s.memoryDistillOnClose);
    in.string("memoryRemoteURL", s.memoryRemoteURL);
    in.string("memoryRemoteToken", s.memoryRemoteToken);
    in.boolean("memoryRecycleNudgeEnabled", s.memoryRecycleNudgeEnabled);

    in.integer("memoryRecycleNudgeThresholdKTokens", s.memoryRecycleNudgeThresholdKTokens);
    if (!contains(memoryNudgeThresholdKTokenOptions, s.memoryRecycleNudgeThresholdKTokens))
        s.memoryRecycleNudgeThresholdKTokens = 100;

    in.boolean("memoryRecycleReviewBriefing", s.memoryRecycleReviewBriefing);
    in.boolean("setupOnboardingShown", s.setupOnboardingShown);

    in.integer("usageRefreshMinutes", s.usageRefreshMinutes);
    if (!contains(usageRefreshMinuteOptions, s.usageRefreshMinutes))
        s.usageRefreshMinutes = 5;

    in.boolean("assistantBarOpen", s.assistantBarOpen);
    in.number("assistantBarOffsetX", s.assistantBarOffsetX);
    in.number("assistantBarOffsetY", s.assistantBarOffsetY);
    in.number("assistantCardWidth", s.assistantCardWidth);
    in.number("assistantCardHeight", s.assistantCardHeight);
    in.boolean("assistantWebSearchEnabled", s.assistantWebSearchEnabled);

    if (const Json* v = in.present("assistantBarShortcut")) {
        try {
            AssistantShortcut shortcut = AssistantShortcut::fromJson(*v);
            if (shortcut.isAcceptable())
                s.assistantBarShortcut = std::move(shortcut);
        } catch (const DecodeError&) {
            // an undecodable shortcut keeps the default
        }
    }

    s.shortcutOverrides = sanitizedShortcutOverrides(decodeOverrides(in.present("shortcutOverrides")));
    return s;
}

} // namespace kelvra
