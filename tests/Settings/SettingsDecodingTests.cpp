#include "Settings/AppSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace kelvra {
namespace {

using namespace ModifierFlag;

// One file's JSON and what it must read as; every row starts from the defaults, so a row checks
// only the fields its rule touches (the rest is covered by EmptyObjectGivesTheDefaults).
struct DecodeRow {
    const char* name;
    const char* json;
    std::function<void(AppSettings&)> expect; // edits the defaults into the expected value
};

void PrintTo(const DecodeRow& row, std::ostream* out) {
    *out << row.json;
}

class SettingsDecodeTest : public testing::TestWithParam<DecodeRow> {};

TEST_P(SettingsDecodeTest, ReadsAsExpected) {
    AppSettings expected;
    GetParam().expect(expected);
    EXPECT_EQ(AppSettings::fromJson(Json::parse(GetParam().json)), expected);
}

// A file in today's layout needs revision 3, else the sidebar migration applies.
#define CURRENT R"({"toolSidebarRevision":3,)"

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsDecodeTest,
    testing::Values(
        DecodeRow{"EmptyObjectGivesTheDefaults", "{}", [](AppSettings&) {}},
        DecodeRow{"NullIsMissing", R"({"themeName":null,"fontSize":null,"crewEnabled":null})",
                  [](AppSettings&) {}},
        DecodeRow{"UnknownKeysIgnored", R"({"someFutureKey":[1,2,3]})", [](AppSettings&) {}},
        DecodeRow{"FontSizeClampedHigh", R"({"fontSize":40})", [](AppSettings& s) { s.fontSize = 22; }},
        DecodeRow{"FontSizeClampedLow", R"({"fontSize":4})", [](AppSettings& s) { s.fontSize = 9; }},
        DecodeRow{"FontSizeFractionKept", R"({"fontSize":14.5})", [](AppSettings& s) { s.fontSize = 14.5; }},
        DecodeRow{"RetentionClampedLow", R"({"checkpointRetentionCount":3})",
                  [](AppSettings& s) { s.checkpointRetentionCount = 10; }},
        DecodeRow{"RetentionClampedHigh", R"({"checkpointRetentionCount":9999})",
                  [](AppSettings& s) { s.checkpointRetentionCount = 500; }},
        DecodeRow{"LockTimeoutOutsideSet", R"({"appLockTimeoutMinutes":15})", [](AppSettings&) {}},
        DecodeRow{"LockTimeoutInSet", R"({"appLockTimeoutMinutes":30})",
                  [](AppSettings& s) { s.appLockTimeoutMinutes = 30; }},
        DecodeRow{"UsageRefreshOutsideSet", R"({"usageRefreshMinutes":10})", [](AppSettings&) {}},
        DecodeRow{"UsageRefreshInSet", R"({"usageRefreshMinutes":15})",
                  [](AppSettings& s) { s.usageRefreshMinutes = 15; }},
        DecodeRow{"CaptureSecondsOutsideSet", R"({"memoryCaptureSeconds":3})", [](AppSettings&) {}},
        DecodeRow{"NudgeThresholdOutsideSet", R"({"memoryRecycleNudgeThresholdKTokens":300})",
                  [](AppSettings&) {}},
        DecodeRow{"NudgeThresholdInSet", R"({"memoryRecycleNudgeThresholdKTokens":700})",
                  [](AppSettings& s) { s.memoryRecycleNudgeThresholdKTokens = 700; }},
        DecodeRow{"WholeFloatIsAnInteger", R"({"copyOutputLineCount":500.0})",
                  [](AppSettings& s) { s.copyOutputLineCount = 500; }},
        DecodeRow{"LegacyGitPanel", R"({"showGitPanel":true})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::git; }},
        DecodeRow{"LegacyBrowserPanel", R"({"showBrowserPanel":true})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::browser; }},
        DecodeRow{"LegacyGitWinsOverBrowser", R"({"showGitPanel":true,"showBrowserPanel":true})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::git; }},
        DecodeRow{"LegacyFlagNotBooleanIsFalse", R"({"showGitPanel":"yes"})", [](AppSettings&) {}},
        DecodeRow{"UnknownToolThenRevisionMigration", R"({"activeSidebarTool":"terminal"})",
                  [](AppSettings&) {}},
        DecodeRow{"UnknownToolFallsBackToLegacy", R"({"activeSidebarTool":7,"showGitPanel":true})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::git; }},
        DecodeRow{"CurrentRevisionWithoutToolHidesSidebar", R"({"toolSidebarRevision":3})",
                  [](AppSettings& s) {
                      s.activeSidebarTool.reset();
                      s.showToolSidebar = false;
                  }},
        DecodeRow{"OlderRevisionShowsFiles", R"({"toolSidebarRevision":2})", [](AppSettings&) {}},
        DecodeRow{"OlderRevisionOverridesHiddenSidebar",
                  R"({"toolSidebarRevision":1,"showToolSidebar":false,"activeSidebarTool":"chat"})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::chat; }},
        DecodeRow{"NewerRevisionBecomesCurrent", R"({"toolSidebarRevision":7,"activeSidebarTool":"search"})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::search; }},
        DecodeRow{"ActionToolHidesSidebarWhenUnsaid", CURRENT R"("activeSidebarTool":"browser"})",
                  [](AppSettings& s) {
                      s.activeSidebarTool = SidebarTool::browser;
                      s.showToolSidebar = false;
                  }},
        DecodeRow{"PanelToolShowsSidebarWhenUnsaid", CURRENT R"("activeSidebarTool":"linear"})",
                  [](AppSettings& s) { s.activeSidebarTool = SidebarTool::linear; }},
        DecodeRow{"StoredSidebarFlagWins", CURRENT R"("activeSidebarTool":"git","showToolSidebar":false})",
                  [](AppSettings& s) {
                      s.activeSidebarTool = SidebarTool::git;
                      s.showToolSidebar = false;
                  }},
        DecodeRow{"SidebarWidthFromGitPanel", R"({"gitPanelWidth":500})",
                  [](AppSettings& s) {
                      s.gitPanelWidth = 500;
                      s.toolSidebarWidth = 500;
                  }},
        DecodeRow{"SidebarWidthStoredWins", R"({"gitPanelWidth":500,"toolSidebarWidth":300})",
                  [](AppSettings& s) {
                      s.gitPanelWidth = 500;
                      s.toolSidebarWidth = 300;
                  }},
        DecodeRow{"UnknownGitSectionIsChanges", R"({"gitSidebarSection":"stash"})", [](AppSettings&) {}},
        DecodeRow{"KnownGitSection", R"({"gitSidebarSection":"pullRequests"})",
                  [](AppSettings& s) { s.gitSidebarSection = GitSidebarSection::pullRequests; }},
        DecodeRow{"UnknownLinkPolicyIsAsk", R"({"terminalLinkPolicy":"browser"})", [](AppSettings&) {}},
        DecodeRow{"KnownLinkPolicy", R"({"terminalLinkPolicy":"system"})",
                  [](AppSettings& s) { s.terminalLinkPolicy = TerminalLinkPolicy::systemBrowser; }},
        DecodeRow{"KnownEngine", R"({"terminalEngine":"ghostty"})",
                  [](AppSettings& s) { s.terminalEngine = TerminalEnginePreference::ghostty; }},
        DecodeRow{"CrewCLIsOfWrongTypeIgnored", R"({"crewRegisteredCLIs":["claude",3]})",
                  [](AppSettings&) {}},
        DecodeRow{"CrewCLIsRead", R"({"crewRegisteredCLIs":["claude","codex"]})",
                  [](AppSettings& s) {
                      s.crewRegisteredCLIs = {"claude", "codex"};
                  }},
        DecodeRow{"RetiredPromptModel", R"({"openAIPromptModel":"gpt-4o-mini","aiBackend":"openai"})",
                  [](AppSettings&) {}},
        DecodeRow{"RetiredPromptModelIsCaseSensitive", R"({"openAIPromptModel":"GPT-4o-mini"})",
                  [](AppSettings& s) { s.openAIPromptModel = "GPT-4o-mini"; }},
        DecodeRow{"BaseURLMeansLocalBackend",
                  R"({"openAIBaseURL":"http://localhost:11434/v1","openAIPromptModel":"llama3.1"})",
                  [](AppSettings& s) {
                      s.aiBackend = AIBackend::local;
                      s.openAIBaseURL = "http://localhost:11434/v1";
                      s.localAIModel = "llama3.1";
                  }},
        DecodeRow{
            "BaseURLKeepsStoredLocalModel",
            R"({"openAIBaseURL":" http://box/v1","localAIModel":"qwen","openAIPromptModel":"llama3.1"})",
            [](AppSettings& s) {
                s.aiBackend = AIBackend::local;
                s.openAIBaseURL = " http://box/v1";
                s.localAIModel = "qwen";
            }},
        DecodeRow{"BlankBaseURLMeansOpenAI", R"({"openAIBaseURL":" \t ","openAIPromptModel":"gpt-x"})",
                  [](AppSettings& s) {
                      s.openAIBaseURL = " \t ";
                      s.openAIPromptModel = "gpt-x";
                  }},
        DecodeRow{"StoredBackendWins", R"({"aiBackend":"openai","openAIBaseURL":"http://box/v1"})",
                  [](AppSettings& s) { s.openAIBaseURL = "http://box/v1"; }},
        DecodeRow{"UnknownBackendInferred", R"({"aiBackend":"ollama","openAIBaseURL":"http://box/v1"})",
                  [](AppSettings& s) {
                      s.aiBackend = AIBackend::local;
                      s.openAIBaseURL = "http://box/v1";
                      s.localAIModel = "gpt-5.6-terra";
                  }},
        DecodeRow{"OptionalStringsRead",
                  R"({"whatsNewSeenVersion":"2.1","sidebarUsagePinnedProvider":"codex"})",
                  [](AppSettings& s) {
                      s.whatsNewSeenVersion = "2.1";
                      s.sidebarUsagePinnedProvider = "codex";
                  }},
        DecodeRow{"ShortcutShiftOnlyIsDefault", R"({"assistantBarShortcut":{"key":"k","modifiers":131072}})",
                  [](AppSettings&) {}},
        DecodeRow{"ShortcutWithCommandKept", R"({"assistantBarShortcut":{"key":"k","modifiers":1048576}})",
                  [](AppSettings& s) {
                      s.assistantBarShortcut = {"k", command};
                  }},
        DecodeRow{"ShortcutTwoCharactersIsDefault",
                  R"({"assistantBarShortcut":{"key":"kk","modifiers":1048576}})", [](AppSettings&) {}},
        DecodeRow{"ShortcutUndecodableIsDefault", R"({"assistantBarShortcut":{"key":"k"}})",
                  [](AppSettings&) {}},
        DecodeRow{
            "OverridesSanitized",
            R"({"shortcutOverrides":{"newTab":{"key":"t","modifiers":1048576},"bogus":{"key":"e","modifiers":1048576},"splitRight":{"key":"e","modifiers":1048576}}})",
            [](AppSettings& s) {
                s.shortcutOverrides = {{"splitRight", {"e", command}}};
            }},
        DecodeRow{
            "OneBrokenChordDropsTheMap",
            R"({"shortcutOverrides":{"splitRight":{"key":"e","modifiers":1048576},"newTab":{"key":"y"}}})",
            [](AppSettings&) {}},
        DecodeRow{"OverridesNotAnObject", R"({"shortcutOverrides":[1]})", [](AppSettings&) {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct FailureRow {
    const char* name;
    const char* json;
};

class SettingsDecodeFailureTest : public testing::TestWithParam<FailureRow> {};

TEST_P(SettingsDecodeFailureTest, MakesTheWholeFileUnusable) {
    EXPECT_THROW(AppSettings::fromJson(Json::parse(GetParam().json)), DecodeError);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsDecodeFailureTest,
    testing::Values(FailureRow{"TopLevelArray", "[]"}, FailureRow{"TopLevelString", "\"settings\""},
                    FailureRow{"FontSizeAsString", R"({"fontSize":"13"})"},
                    FailureRow{"BooleanAsNumber", R"({"crewEnabled":1})"},
                    FailureRow{"IntegerWithFraction", R"({"copyOutputLineCount":200.5})"},
                    FailureRow{"IntegerTooLarge", R"({"verezaSSHPort":18446744073709551615})"},
                    FailureRow{"StringAsNumber", R"({"themeName":5})"},
                    FailureRow{"UnknownTerminalEngine", R"({"terminalEngine":"kitty"})"},
                    FailureRow{"TerminalEngineNotString", R"({"terminalEngine":1})"},
                    FailureRow{"DisabledProvidersNotArray", R"({"usageDisabledProviders":"codex"})"},
                    FailureRow{"DisabledProvidersMixed", R"({"usageDisabledProviders":["codex",1]})"},
                    FailureRow{"OptionalStringWrongType", R"({"whatsNewSeenVersion":2})"},
                    FailureRow{"RevisionNotInteger", R"({"toolSidebarRevision":"3"})"},
                    FailureRow{"SecretWrongType", R"({"openAIAPIKey":false})"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
