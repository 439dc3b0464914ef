#include "AgentAccounts/AgentAccountEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvra {
namespace {

using Environment = std::map<std::string, std::string>;
using Names = std::set<std::string>;
using Pins = std::map<AgentAccountKind, AgentAccountSelection>;
using Override = AgentAccountEnvironment::CommandOverride;

const Uuid kClaudeID = *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const Uuid kCodexID = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kRemovedID = *Uuid::parse("99999999-2222-4333-8444-555555555555");
const char* const kClaudeDir = "/data/accounts/claude/work";
const char* const kCodexDir = "/data/accounts/codex/side";
const char* const kStateFile = "/data/accounts/shell-state";

AgentAccountsState twoAccounts(std::map<std::string, Uuid> defaults = {}) {
    const Date created = IsoDate::fromUnixSeconds(1700000000);
    AgentAccountsState state;
    state.accounts = {{kClaudeID, AgentAccountKind::claude, "Work", kClaudeDir, created},
                      {kCodexID, AgentAccountKind::codex, "Side", kCodexDir, created}};
    state.defaults = std::move(defaults);
    return state;
}

struct StoredCase {
    const char* name;
    const char* text;
    std::optional<AgentAccountSelection> selection;
};

class StoredSelection : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSelection, ReadsSystemExactlyAndUuidsInEitherCase) {
    EXPECT_EQ(AgentAccountSelection::fromStoredValue(GetParam().text), GetParam().selection);
    if (GetParam().selection) {
        EXPECT_EQ(AgentAccountSelection::fromJson(Json(GetParam().text)), GetParam().selection);
    } else {
        try {
            AgentAccountSelection::fromJson(Json(GetParam().text));
            FAIL() << "expected DecodeError";
        } catch (const DecodeError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Unknown account selection ") + GetParam().text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredSelection,
    ::testing::Values(StoredCase{"System", "system", AgentAccountSelection::system()},
                      StoredCase{"CapitalisedSystem", "System", std::nullopt}, StoredCase{"Empty", "", std::nullopt},
                      StoredCase{"Nope", "nope", std::nullopt},
                      StoredCase{"LowerCaseUuid", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
                                 AgentAccountSelection::account(kClaudeID)},
                      StoredCase{"UpperCaseUuid", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
                                 AgentAccountSelection::account(kClaudeID)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AgentAccountSelection, EncodesAsItsStoredForm) {
    EXPECT_EQ(AgentAccountSelection::account(kClaudeID).toJson(), Json("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(AgentAccountSelection::system().toJson(), Json("system"));
    EXPECT_THROW(AgentAccountSelection::fromJson(Json(1)), DecodeError);
    const auto lower = AgentAccountSelection::fromStoredValue("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->storedValue(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

struct PinsCase {
    const char* name;
    std::map<std::string, std::string> stored;
    Pins pins;
};

class StoredPins : public ::testing::TestWithParam<PinsCase> {};

TEST_P(StoredPins, DropUnknownKindsAndInvalidValues) {
    EXPECT_EQ(AgentAccountSelection::pins(GetParam().stored), GetParam().pins);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, StoredPins,
    ::testing::Values(
        PinsCase{"UnknownKindAndBadValueDropped",
                 {{"claude", "system"}, {"gemini", "system"}, {"codex", "x"}},
                 {{AgentAccountKind::claude, AgentAccountSelection::system()}}},
        PinsCase{"BothKinds",
                 {{"claude", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}, {"codex", "system"}},
                 {{AgentAccountKind::claude, AgentAccountSelection::account(kClaudeID)},
                  {AgentAccountKind::codex, AgentAccountSelection::system()}}},
        PinsCase{"KindKeysAreCaseSensitive", {{"Claude", "system"}}, {}}, PinsCase{"Empty", {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AgentAccountLaunchEnvironment, ApplyRemovesThenSets) {
    Environment environment{{"A", "1"}, {"B", "2"}, {"C", "3"}};
    AgentAccountLaunchEnvironment change{{{"B", "new"}, {"D", "4"}}, {"A", "B"}};
    change.apply(environment);
    EXPECT_EQ(environment, (Environment{{"B", "new"}, {"C", "3"}, {"D", "4"}}));
}

struct LaunchCase {
    const char* name;
    std::map<std::string, Uuid> defaults;
    Pins pins;
    Environment inherited;
    Environment set; // besides KELVRA_AGENT_ACCOUNTS_STATE
    Names unset;
};

class LaunchEnvironment : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchEnvironment, SetsAndUnsetsEachKindsVariableAndMarker) {
    const auto result = AgentAccountEnvironment::launchEnvironment(twoAccounts(GetParam().defaults), GetParam().pins,
                                                                   GetParam().inherited, kStateFile);
    Environment set = GetParam().set;
    set["KELVRA_AGENT_ACCOUNTS_STATE"] = kStateFile;
    EXPECT_EQ(result.set, set);
    EXPECT_EQ(result.unset, GetParam().unset);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, LaunchEnvironment,
    ::testing::Values(
        LaunchCase{"NoDefaultsManageBothKindsUnderTheSystemLogin", {}, {}, {},
                   {{"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", ""}, {"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"CLAUDE_CONFIG_DIR", "CODEX_HOME"}},
        LaunchCase{"DefaultAccountSetsVariableAndMarker", {{"claude", kClaudeID}}, {}, {},
                   {{"CLAUDE_CONFIG_DIR", kClaudeDir}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", kClaudeDir},
                    {"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"CODEX_HOME"}},
        LaunchCase{"DefaultOfTheOtherKindIsTheSystemLogin", {{"codex", kClaudeID}}, {}, {},
                   {{"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", ""}, {"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"CLAUDE_CONFIG_DIR", "CODEX_HOME"}},
        LaunchCase{"SystemPinBeatsTheDefault", {{"codex", kCodexID}},
                   {{AgentAccountKind::codex, AgentAccountSelection::system()}}, {},
                   {{"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", ""}},
                   {"CLAUDE_CONFIG_DIR", "CODEX_HOME", "KELVRA_MANAGED_CODEX_HOME"}},
        LaunchCase{"AccountPinSetsOnlyTheVariable", {},
                   {{AgentAccountKind::claude, AgentAccountSelection::account(kClaudeID)}}, {},
                   {{"CLAUDE_CONFIG_DIR", kClaudeDir}, {"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "CODEX_HOME"}},
        LaunchCase{"PinToARemovedAccount", {{"claude", kClaudeID}},
                   {{AgentAccountKind::claude, AgentAccountSelection::account(kRemovedID)}}, {},
                   {{"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"CLAUDE_CONFIG_DIR", "KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "CODEX_HOME"}},
        LaunchCase{"PinToAnAccountOfTheOtherKind", {},
                   {{AgentAccountKind::claude, AgentAccountSelection::account(kCodexID)}}, {},
                   {{"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"CLAUDE_CONFIG_DIR", "KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "CODEX_HOME"}},
        LaunchCase{"UserExportPassesThrough", {{"claude", kClaudeID}}, {}, {{"CLAUDE_CONFIG_DIR", "/x"}},
                   {{"KELVRA_MANAGED_CODEX_HOME", ""}}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "CODEX_HOME"}},
        LaunchCase{"ValueTheApplicationSetIsNoUserExport", {{"claude", kClaudeID}}, {},
                   {{"CLAUDE_CONFIG_DIR", "/x"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/x"}},
                   {{"CLAUDE_CONFIG_DIR", kClaudeDir}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", kClaudeDir},
                    {"KELVRA_MANAGED_CODEX_HOME", ""}},
                   {"CODEX_HOME"}},
        LaunchCase{"PinBeatsAUserExport", {},
                   {{AgentAccountKind::codex, AgentAccountSelection::account(kCodexID)}}, {{"CODEX_HOME", "/mine"}},
                   {{"CODEX_HOME", kCodexDir}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", ""}},
                   {"CLAUDE_CONFIG_DIR", "KELVRA_MANAGED_CODEX_HOME"}}),
    [](const auto& row) { return std::string(row.param.name); });

struct ExportCase {
    const char* name;
    Environment environment;
    std::optional<std::string> folder;
};

class UserExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(UserExport, IsTheValueWithoutAMatchingMarker) {
    EXPECT_EQ(AgentAccountEnvironment::userExport(AgentAccountKind::claude, GetParam().environment), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserExport,
    ::testing::Values(ExportCase{"Absent", {}, std::nullopt},
                      ExportCase{"Empty", {{"CLAUDE_CONFIG_DIR", ""}}, std::nullopt},
                      ExportCase{"WithoutMarker", {{"CLAUDE_CONFIG_DIR", "/x"}}, "/x"},
                      ExportCase{"MarkerEqual", {{"CLAUDE_CONFIG_DIR", "/x"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/x"}},
                                 std::nullopt},
                      ExportCase{"ChangedAfterTheApplication",
                                 {{"CLAUDE_CONFIG_DIR", "/y"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/x"}}, "/y"},
                      ExportCase{"OtherKindsVariable", {{"CODEX_HOME", "/c"}}, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct ShellStateCase {
    const char* name;
    std::map<std::string, Uuid> defaults;
    std::string text;
};

class ShellState : public ::testing::TestWithParam<ShellStateCase> {};

TEST_P(ShellState, ListsEachKindsDefaultFolder) {
    EXPECT_EQ(AgentAccountEnvironment::shellState(twoAccounts(GetParam().defaults)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    States, ShellState,
    ::testing::Values(ShellStateCase{"Empty", {}, "claude=\ncodex=\n"},
                      ShellStateCase{"ClaudeDefault", {{"claude", kClaudeID}}, std::string("claude=") + kClaudeDir + "\ncodex=\n"},
                      ShellStateCase{"BothDefaults", {{"claude", kClaudeID}, {"codex", kCodexID}},
                                     std::string("claude=") + kClaudeDir + "\ncodex=" + kCodexDir + "\n"},
                      ShellStateCase{"CrossedDefaultsAreSystemLogins", {{"claude", kCodexID}, {"codex", kClaudeID}},
                                     "claude=\ncodex=\n"},
                      ShellStateCase{"RemovedDefault", {{"claude", kRemovedID}}, "claude=\ncodex=\n"}),
    [](const auto& row) { return std::string(row.param.name); });

struct OverrideCase {
    const char* name;
    AgentAccountKind kind;
    const char* command;
    std::optional<Override> result;
};

Override folder(const char* path) { return {Override::Kind::folder, path}; }
const Override kCleared{Override::Kind::cleared, {}};

class CommandOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(CommandOverride, ReadsLeadingAssignmentsAndEnvOptions) {
    EXPECT_EQ(AgentAccountEnvironment::commandOverride(GetParam().kind, GetParam().command), GetParam().result);
}

constexpr auto claude = AgentAccountKind::claude;
constexpr auto codex = AgentAccountKind::codex;

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandOverride,
    ::testing::Values(
        OverrideCase{"Assignment", claude, "CLAUDE_CONFIG_DIR=/a claude", folder("/a")},
        OverrideCase{"QuotedAssignment", claude, "CLAUDE_CONFIG_DIR='/my dir' claude", folder("/my dir")},
        OverrideCase{"EmptyAssignmentClears", claude, "CLAUDE_CONFIG_DIR= claude", kCleared},
        OverrideCase{"EnvUnset", claude, "env -u CLAUDE_CONFIG_DIR claude", kCleared},
        OverrideCase{"EnvLongUnset", claude, "env --unset CLAUDE_CONFIG_DIR claude", kCleared},
        OverrideCase{"EnvUnsetJoined", claude, "env --unset=CLAUDE_CONFIG_DIR claude", kCleared},
        OverrideCase{"EnvShortUnsetJoined", claude, "/usr/bin/env -uCLAUDE_CONFIG_DIR claude", kCleared},
        OverrideCase{"EnvUnsetOfAnotherName", claude, "env -u CODEX_HOME claude", std::nullopt},
        OverrideCase{"EnvUnsetWithoutName", claude, "env -u", std::nullopt},
        OverrideCase{"EnvIgnoreEnvironment", claude, "env -i claude", kCleared},
        OverrideCase{"EnvIgnoreEnvironmentLong", claude, "env --ignore-environment claude", kCleared},
        OverrideCase{"EnvDash", claude, "env - claude", kCleared},
        OverrideCase{"AssignmentAfterEnvIgnoreWins", claude, "env -i CLAUDE_CONFIG_DIR=/b claude", folder("/b")},
        OverrideCase{"LaterAssignmentWins", claude, "CLAUDE_CONFIG_DIR=/a CLAUDE_CONFIG_DIR=/b claude", folder("/b")},
        OverrideCase{"UnsetAfterAssignmentWins", claude, "CLAUDE_CONFIG_DIR=/a env -u CLAUDE_CONFIG_DIR claude",
                     kCleared},
        OverrideCase{"OtherEnvOptionsSkipped", claude, "env -v CLAUDE_CONFIG_DIR=/c claude", folder("/c")},
        OverrideCase{"AssignmentAfterTheCommandIsAnArgument", claude, "claude CLAUDE_CONFIG_DIR=/a", std::nullopt},
        OverrideCase{"AssignmentAfterEnvsCommand", claude, "env claude CLAUDE_CONFIG_DIR=/a", std::nullopt},
        OverrideCase{"NameStartingWithADigitEndsTheWalk", claude, "1X=2 CLAUDE_CONFIG_DIR=/a claude", std::nullopt},
        OverrideCase{"UnicodeNameIsAnAssignment", claude, "Ä1=2 CLAUDE_CONFIG_DIR=/a claude", folder("/a")},
        OverrideCase{"EqualsFirstIsNoAssignment", claude, "=x CLAUDE_CONFIG_DIR=/a claude", std::nullopt},
        OverrideCase{"OtherKindsVariableIgnored", claude, "CODEX_HOME=/c claude", std::nullopt},
        OverrideCase{"CodexAfterAnotherAssignmentAndEnv", codex, "FOO=1 env CODEX_HOME=/c codex", folder("/c")},
        OverrideCase{"EmptyCommand", codex, "", std::nullopt},
        OverrideCase{"PlainCommand", codex, "codex --help", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
