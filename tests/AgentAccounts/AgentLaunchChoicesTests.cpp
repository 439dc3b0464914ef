#include "AgentAccounts/AgentLaunchChoices.h"
#include "AgentAccounts/PaneAccountSpawn.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kelvra {
namespace {

using Selection = AgentAccountSelection;
using Pins = std::map<AgentAccountKind, Selection>;

const Uuid kClaudeA = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
const Uuid kCodexA = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000002");
const Uuid kCodexB = *Uuid::parse("BBBBBBBB-0000-4000-8000-000000000003");
const Uuid kRemoved = *Uuid::parse("DDDDDDDD-0000-4000-8000-000000000004");

// Claude Code: one account, A. Codex: A and B, in that order.
AgentAccountsState accounts(std::map<std::string, Uuid> defaults = {}) {
    const Date created = IsoDate::fromUnixSeconds(1700000000);
    AgentAccountsState state;
    state.accounts = {{kCodexA, AgentAccountKind::codex, "Codex A", "/acc/codex/a", created},
                      {kClaudeA, AgentAccountKind::claude, "Claude A", "/acc/claude/a", created},
                      {kCodexB, AgentAccountKind::codex, "Codex B", "/acc/codex/b", created}};
    state.defaults = std::move(defaults);
    return state;
}

AgentLaunchChoice plain(CLIAgent agent) { return {agent, std::nullopt, std::nullopt}; }
AgentLaunchChoice byDefault(CLIAgent agent, const char* label) { return {agent, std::nullopt, label}; }
AgentLaunchChoice pinned(CLIAgent agent, Selection selection, const char* label) { return {agent, selection, label}; }

struct RowsCase {
    const char* name;
    std::vector<CLIAgent> agents;
    AgentAccountsState state;
    bool accountsApply;
    std::set<AgentAccountKind> userManaged;
    std::vector<AgentLaunchChoice> rows;
};

class LaunchRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(LaunchRows, OfferOneRowPerLogin) {
    const auto& row = GetParam();
    const auto rows = AgentLaunchChoices::rows(row.agents, row.state, row.accountsApply, row.userManaged);
    EXPECT_EQ(rows, row.rows);
    // The first row of each agent follows the default; the rows after it pin a login.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].isAlternative(), i > 0 && rows[i - 1].agent == rows[i].agent) << i;
    // Every row is distinct, and hashing keeps them apart.
    EXPECT_EQ(std::unordered_set<AgentLaunchChoice>(rows.begin(), rows.end()).size(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(
    Menus, LaunchRows,
    ::testing::Values(
        RowsCase{"AccountsDoNotApplyInsideAContainer",
                 {CLIAgent::claude, CLIAgent::codex, CLIAgent::gemini},
                 accounts({{"codex", kCodexB}}),
                 false,
                 {},
                 {plain(CLIAgent::claude), plain(CLIAgent::codex), plain(CLIAgent::gemini)}},
        RowsCase{"UserManagedKindGetsOnePlainRow",
                 {CLIAgent::claude, CLIAgent::codex},
                 accounts(),
                 true,
                 {AgentAccountKind::claude},
                 {plain(CLIAgent::claude), byDefault(CLIAgent::codex, "System account"),
                  pinned(CLIAgent::codex, Selection::account(kCodexA), "Codex A"),
                  pinned(CLIAgent::codex, Selection::account(kCodexB), "Codex B")}},
        RowsCase{"KindWithoutAccounts", {CLIAgent::claude}, AgentAccountsState{}, true, {}, {plain(CLIAgent::claude)}},
        RowsCase{"SystemLoginDefault",
                 {CLIAgent::codex},
                 accounts(),
                 true,
                 {},
                 {byDefault(CLIAgent::codex, "System account"),
                  pinned(CLIAgent::codex, Selection::account(kCodexA), "Codex A"),
                  pinned(CLIAgent::codex, Selection::account(kCodexB), "Codex B")}},
        RowsCase{"SecondAccountDefault",
                 {CLIAgent::codex},
                 accounts({{"codex", kCodexB}}),
                 true,
                 {},
                 {byDefault(CLIAgent::codex, "Codex B"), pinned(CLIAgent::codex, Selection::system(), "System account"),
                  pinned(CLIAgent::codex, Selection::account(kCodexA), "Codex A")}},
        RowsCase{"DefaultNamingARemovedAccount",
                 {CLIAgent::claude},
                 accounts({{"claude", kRemoved}}),
                 true,
                 {},
                 {byDefault(CLIAgent::claude, "System account"),
                  pinned(CLIAgent::claude, Selection::account(kClaudeA), "Claude A")}},
        RowsCase{"DefaultOfTheOtherKind",
                 {CLIAgent::claude},
                 accounts({{"claude", kCodexA}}),
                 true,
                 {},
                 {byDefault(CLIAgent::claude, "System account"),
                  pinned(CLIAgent::claude, Selection::account(kClaudeA), "Claude A")}},
        RowsCase{"AgentsWithoutAKindInMenuOrder",
                 {CLIAgent::gemini, CLIAgent::claude, CLIAgent::openCode},
                 accounts({{"claude", kClaudeA}}),
                 true,
                 {},
                 {plain(CLIAgent::gemini), byDefault(CLIAgent::claude, "Claude A"),
                  pinned(CLIAgent::claude, Selection::system(), "System account"), plain(CLIAgent::openCode)}}),
    [](const auto& row) { return std::string(row.param.name); });

struct SpawnCase {
    const char* name;
    AgentAccountKind kind;
    std::optional<std::string> command;
    bool userExported;
    PaneAccountSpawn spawn;
    std::map<std::string, Uuid> defaultsNow;
    std::optional<Selection> selection;
};

class SpawnSelection : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(SpawnSelection, NamesTheLoginTheAgentRunsUnder) {
    const auto& row = GetParam();
    EXPECT_EQ(row.spawn.selection(row.kind, row.command, accounts(row.defaultsNow), row.userExported), row.selection);
}

constexpr auto claudeKind = AgentAccountKind::claude;
constexpr auto codexKind = AgentAccountKind::codex;

const PaneAccountSpawn kPinnedToCodexA{{{codexKind, Selection::account(kCodexA)}}, {}, true};
const PaneAccountSpawn kUnpinnedFixed{{}, {{codexKind, Selection::account(kCodexA)}}, false};
const PaneAccountSpawn kUnpinnedFollowing{{}, {{codexKind, Selection::account(kCodexA)}}, true};

INSTANTIATE_TEST_SUITE_P(
    Agents, SpawnSelection,
    ::testing::Values(
        SpawnCase{"EnvUnsetMeansSystemEvenWhenPinned", codexKind, "env -u CODEX_HOME codex", false, kPinnedToCodexA, {},
                  Selection::system()},
        SpawnCase{"CommandNamesAnAccountFolder", codexKind, "CODEX_HOME=/acc/codex/b codex", true, kPinnedToCodexA, {},
                  Selection::account(kCodexB)},
        SpawnCase{"CommandNamesAnotherKindsFolder", claudeKind, "CLAUDE_CONFIG_DIR=/acc/codex/a claude", false,
                  kPinnedToCodexA, {}, std::nullopt},
        SpawnCase{"CommandNamesAFolderThatIsNoAccount", codexKind, "CODEX_HOME=/elsewhere codex", false, kPinnedToCodexA,
                  {}, std::nullopt},
        SpawnCase{"UserExportWithoutOverrideEvenWhenPinned", codexKind, "codex", true, kPinnedToCodexA, {}, std::nullopt},
        SpawnCase{"Pin", codexKind, "codex", false, kPinnedToCodexA, {{"codex", kCodexB}}, Selection::account(kCodexA)},
        SpawnCase{"PinToSystem", claudeKind, std::nullopt, false, PaneAccountSpawn{{{claudeKind, Selection::system()}}, {}, true},
                  {{"claude", kClaudeA}}, Selection::system()},
        SpawnCase{"PinToARemovedAccount", codexKind, "codex", false,
                  PaneAccountSpawn{{{codexKind, Selection::account(kRemoved)}}, {}, false}, {}, Selection::system()},
        SpawnCase{"PinToAnAccountOfTheOtherKind", claudeKind, "claude", false,
                  PaneAccountSpawn{{{claudeKind, Selection::account(kCodexA)}}, {}, false}, {}, Selection::system()},
        SpawnCase{"UnpinnedFixedKeepsTheDefaultAtSpawn", codexKind, "codex", false, kUnpinnedFixed, {{"codex", kCodexB}},
                  Selection::account(kCodexA)},
        SpawnCase{"UnpinnedFollowingTakesTheCurrentDefault", codexKind, "codex", false, kUnpinnedFollowing,
                  {{"codex", kCodexB}}, Selection::account(kCodexB)},
        SpawnCase{"UnpinnedFollowingWithoutDefaultIsSystem", codexKind, "codex", false, kUnpinnedFollowing, {},
                  Selection::system()},
        SpawnCase{"NothingRecordedIsSystem", claudeKind, "claude", false, PaneAccountSpawn{}, {{"claude", kClaudeA}},
                  Selection::system()}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
