#include "AgentAccounts/AgentAccountEnvironment.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using Environment = std::map<std::string, std::string>;

class AgentAccountEnvironmentTest : public ::testing::Test {
protected:
    AgentAccountEnvironmentTest() {
        const Date created = IsoDate::fromUnixSeconds(1700000000);
        claude = {Uuid::random(), AgentAccountKind::claude, "Work", "/data/accounts/claude/work", created};
        codex = {Uuid::random(), AgentAccountKind::codex, "Side", "/data/accounts/codex/side", created};
        state.accounts = {claude, codex};
    }

    AgentAccountLaunchEnvironment launch(const std::map<AgentAccountKind, AgentAccountSelection>& pins = {},
                                         const Environment& inherited = {}) const {
        return AgentAccountEnvironment::launchEnvironment(state, pins, inherited, "/data/accounts/shell-state");
    }

    AgentAccount claude;
    AgentAccount codex;
    AgentAccountsState state;
};

TEST_F(AgentAccountEnvironmentTest, NoDefaultsManageBothKindsUnderTheSystemLogin) {
    const auto result = launch();
    EXPECT_EQ(result.set, (Environment{{"KELVRA_AGENT_ACCOUNTS_STATE", "/data/accounts/shell-state"},
                                       {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", ""},
                                       {"KELVRA_MANAGED_CODEX_HOME", ""}}));
    EXPECT_EQ(result.unset, (std::set<std::string>{"CLAUDE_CONFIG_DIR", "CODEX_HOME"}));
}

TEST_F(AgentAccountEnvironmentTest, DefaultAccountSetsVariableAndMarker) {
    state.defaults["claude"] = claude.id;
    const auto result = launch();
    EXPECT_EQ(result.set.at("CLAUDE_CONFIG_DIR"), claude.directory);
    EXPECT_EQ(result.set.at("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"), claude.directory);
    EXPECT_EQ(result.unset.count("CLAUDE_CONFIG_DIR"), 0u);
}

TEST_F(AgentAccountEnvironmentTest, PinsWinOverDefaultsAndDropTheMarker) {
    state.defaults["codex"] = codex.id;
    const auto system = launch({{AgentAccountKind::codex, AgentAccountSelection::system()}});
    EXPECT_TRUE(system.unset.count("CODEX_HOME") && system.unset.count("KELVRA_MANAGED_CODEX_HOME"));
    EXPECT_EQ(system.set.count("CODEX_HOME"), 0u);

    const auto removed = launch({{AgentAccountKind::claude, AgentAccountSelection::account(Uuid::random())}});
    EXPECT_TRUE(removed.unset.count("CLAUDE_CONFIG_DIR") && removed.unset.count("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"));

    // A pin naming the other kind's account is the system login too.
    const auto crossed = launch({{AgentAccountKind::claude, AgentAccountSelection::account(codex.id)}});
    EXPECT_TRUE(crossed.unset.count("CLAUDE_CONFIG_DIR"));

    const auto pinned = launch({{AgentAccountKind::claude, AgentAccountSelection::account(claude.id)}});
    EXPECT_EQ(pinned.set.at("CLAUDE_CONFIG_DIR"), claude.directory);
    EXPECT_TRUE(pinned.unset.count("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"));
}

TEST_F(AgentAccountEnvironmentTest, UserExportPassesThroughUnlessTheApplicationSetIt) {
    state.defaults["claude"] = claude.id;
    const auto own = launch({}, {{"CLAUDE_CONFIG_DIR", "/x"}});
    EXPECT_EQ(own.set.count("CLAUDE_CONFIG_DIR"), 0u);
    EXPECT_EQ(own.unset.count("CLAUDE_CONFIG_DIR"), 0u);
    EXPECT_TRUE(own.unset.count("KELVRA_MANAGED_CLAUDE_CONFIG_DIR"));

    const auto ours = launch({}, {{"CLAUDE_CONFIG_DIR", "/x"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/x"}});
    EXPECT_EQ(ours.set.at("CLAUDE_CONFIG_DIR"), claude.directory);

    EXPECT_EQ(AgentAccountEnvironment::userExport(AgentAccountKind::claude,
                                                  {{"CLAUDE_CONFIG_DIR", "/y"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "/x"}}),
              "/y");
    EXPECT_EQ(AgentAccountEnvironment::userExport(AgentAccountKind::claude, {{"CLAUDE_CONFIG_DIR", ""}}), std::nullopt);
}

TEST_F(AgentAccountEnvironmentTest, ShellStateListsEachKindsDefaultFolder) {
    EXPECT_EQ(AgentAccountEnvironment::shellState(state), "claude=\ncodex=\n");
    state.defaults["claude"] = claude.id;
    state.defaults["codex"] = claude.id; // names an account of the other kind: system login
    EXPECT_EQ(AgentAccountEnvironment::shellState(state), "claude=" + claude.directory + "\ncodex=\n");
}

TEST(AgentAccountLaunchEnvironment, ApplyRemovesThenSets) {
    Environment environment{{"A", "1"}, {"B", "2"}, {"C", "3"}};
    AgentAccountLaunchEnvironment change{{{"B", "new"}, {"D", "4"}}, {"A", "B"}};
    change.apply(environment);
    EXPECT_EQ(environment, (Environment{{"B", "new"}, {"C", "3"}, {"D", "4"}}));
}

TEST(AgentAccountSelection, StoredFormsAndPins) {
    EXPECT_EQ(AgentAccountSelection::fromStoredValue("system"), AgentAccountSelection::system());
    EXPECT_EQ(AgentAccountSelection::fromStoredValue("System"), std::nullopt);
    EXPECT_EQ(AgentAccountSelection::fromStoredValue(""), std::nullopt);
    const auto lower = AgentAccountSelection::fromStoredValue("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->storedValue(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    const auto pins = AgentAccountSelection::pins({{"claude", "system"}, {"gemini", "system"}, {"codex", "x"}});
    EXPECT_EQ(pins, (std::map<AgentAccountKind, AgentAccountSelection>{
                        {AgentAccountKind::claude, AgentAccountSelection::system()}}));
}

} // namespace
} // namespace kelvra
