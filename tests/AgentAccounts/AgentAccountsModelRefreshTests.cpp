#include <gtest/gtest.h>

#include <fstream>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include "AgentAccountsModelFixture.h"
#include "core/DataPaths.h"
#include "support/QtWait.h"
#include "Usage/UsageShellEnvironment.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Kind = AgentAccountKind;
using SignIn = AgentAccountStatus::SignIn;
using VariableNames = std::vector<std::string>;

class AccountsModelRefresh : public test::AccountsModelFixture, public ::testing::Test {};

// --- the user's environment ---------------------------------------------------------------------------

struct RefreshEnvironmentCase {
    const char* name;
    std::map<std::string, std::string> loginShell;
    std::map<Kind, std::string> userExports;
    std::map<Kind, VariableNames> overriding;
    std::map<Kind, VariableNames> approval;
};

class AccountsModelRefreshEnvironment : public AccountsModelRefresh,
                                        public ::testing::WithParamInterface<RefreshEnvironmentCase> {};

TEST_P(AccountsModelRefreshEnvironment, PublishesExportsAndOverridingNames) {
    const auto& row = GetParam();
    auto model = makeModel(std::nullopt, environmentOf(row.loginShell));
    QCoro::waitFor(model->refresh());
    EXPECT_EQ(model->userExports(), row.userExports);
    EXPECT_EQ(model->overridingVariables(), row.overriding);
    EXPECT_EQ(model->approvalOverridingVariables(), row.approval);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountsModelRefreshEnvironment,
    ::testing::Values(
        RefreshEnvironmentCase{"Nothing", {}, {}, {}, {}},
        RefreshEnvironmentCase{"ApiKeyAsksForApprovalOnly", {{"ANTHROPIC_API_KEY", "sk"}}, {}, {},
                               {{Kind::claude, {"ANTHROPIC_API_KEY"}}}},
        RefreshEnvironmentCase{"EmptyValuesInNeither",
                               {{"ANTHROPIC_API_KEY", ""}, {"ANTHROPIC_AUTH_TOKEN", ""}, {"CODEX_HOME", ""}},
                               {},
                               {},
                               {}},
        RefreshEnvironmentCase{"OverridingInTableOrder",
                               {{"CLAUDE_SECURESTORAGE_CONFIG_DIR", "/s"},
                                {"ANTHROPIC_AUTH_TOKEN", "t"},
                                {"OPENAI_IDENTITY_TOKEN_FILE", "/f"},
                                {"CODEX_ACCESS_TOKEN", "t"}},
                               {},
                               {{Kind::claude, {"ANTHROPIC_AUTH_TOKEN", "CLAUDE_SECURESTORAGE_CONFIG_DIR"}},
                                {Kind::codex, {"CODEX_ACCESS_TOKEN", "OPENAI_IDENTITY_TOKEN_FILE"}}},
                               {}},
        RefreshEnvironmentCase{"ExportsOfBothKinds",
                               {{"CLAUDE_CONFIG_DIR", "/mine/claude"}, {"CODEX_HOME", "/mine/codex"}},
                               {{Kind::claude, "/mine/claude"}, {Kind::codex, "/mine/codex"}},
                               {},
                               {}},
        RefreshEnvironmentCase{"ManagedValueIsNoExport",
                               {{"CODEX_HOME", "/a"}, {"KELVRA_MANAGED_CODEX_HOME", "/a"}},
                               {},
                               {},
                               {}},
        RefreshEnvironmentCase{"ValueMovedAwayFromTheMarkerIsAnExport",
                               {{"CODEX_HOME", "/b"}, {"KELVRA_MANAGED_CODEX_HOME", "/a"}},
                               {{Kind::codex, "/b"}},
                               {},
                               {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefreshLoginShellCase {
    const char* name;
    const char* shell;
    const char* profile;
};

class AccountsModelRefreshLoginShell : public AccountsModelRefresh,
                                       public ::testing::WithParamInterface<RefreshLoginShellCase> {};

// The user's profile exports what the application's own environment lacks.
TEST_P(AccountsModelRefreshLoginShell, ProfileExportKeepsNewPanesOnTheUsersFolder) {
    const auto& row = GetParam();
    if (!fs::exists(row.shell))
        GTEST_SKIP() << row.shell << " is not installed";
    test::ScopedEnv noOwnCodexHome("CODEX_HOME", nullptr);
    test::ScopedEnv noOwnKey("ANTHROPIC_API_KEY", nullptr);
    std::ofstream(DataPaths::homeDirectory() / row.profile)
        << "export CODEX_HOME=/mine/codex\nexport ANTHROPIC_API_KEY=sk-profile\nexport ANTHROPIC_AUTH_TOKEN=\n";
    UsageShellEnvironment loginShell(row.shell);
    auto model = makeModel(std::nullopt,
                           [&loginShell](std::string name) { return loginShell.lookup(std::move(name)); });
    const auto work = model->addAccount(Kind::codex, "Work");
    model->setDefault(AgentAccountSelection::account(work.id), Kind::codex);

    QCoro::waitFor(model->refresh());
    EXPECT_EQ(model->userExports(), (std::map<Kind, std::string>{{Kind::codex, "/mine/codex"}}));
    EXPECT_EQ(model->approvalOverridingVariables(), (std::map<Kind, VariableNames>{{Kind::claude, {"ANTHROPIC_API_KEY"}}}));
    EXPECT_TRUE(model->overridingVariables().empty());
    const auto launch = model->launchEnvironment({}, ProcessEnvironment::current().variables());
    EXPECT_TRUE(launch.unset.contains("KELVRA_MANAGED_CODEX_HOME"));
    EXPECT_FALSE(launch.set.contains("CODEX_HOME")) << "the default account does not apply";
    EXPECT_FALSE(launch.set.contains("KELVRA_MANAGED_CODEX_HOME"));
}

INSTANTIATE_TEST_SUITE_P(Shells, AccountsModelRefreshLoginShell,
                         ::testing::Values(RefreshLoginShellCase{"Bash", "/bin/bash", ".bash_profile"},
                                           RefreshLoginShellCase{"Zsh", "/usr/bin/zsh", ".zprofile"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- status probes ---------------------------------------------------------------------------------------

// Every fake agent waits until all the probes of the refresh have started: run one after another,
// the first would give up waiting and answer signed out.
TEST_F(AccountsModelRefresh, ProbesRunSideBySide) {
    constexpr int kAccounts = 4;
    writeAgent("claude", "touch \"$CLAUDE_CONFIG_DIR/started\"\n"
                         "for i in $(seq 200); do\n"
                         "  [ \"$(ls '" + root.string() + "'/claude/*/started | wc -l)\" -ge " +
                             std::to_string(kAccounts) + " ] && { echo '{\"email\": \"a@b.c\"}'; exit 0; }\n"
                         "  sleep 0.05\n"
                         "done\n"
                         "exit 1\n");
    auto model = makeModel(binProber());
    for (int i = 0; i < kAccounts; ++i)
        model->addAccount(Kind::claude, "Account " + std::to_string(i));

    QCoro::waitFor(model->refresh());
    ASSERT_EQ(model->statuses().size(), std::size_t(kAccounts));
    for (const auto& [id, status] : model->statuses())
        EXPECT_EQ(status.signIn, SignIn::signedIn) << model->state().account(id)->name;
}

// A refresh whose probes are held until the test lets them answer.
class AccountsModelHeldProbes : public AccountsModelRefresh {
protected:
    AgentAccountProber heldProber() {
        auto run = [this](std::string, std::vector<std::string>,
                          AgentAccountProber::Environment) -> QCoro::Task<std::optional<AgentAccountProber::Output>> {
            if (m_holding) {
                auto held = m_release.future();
                co_await held;
                co_return AgentAccountProber::Output{0, R"({"email": "old@probe"})", ""};
            }
            co_return AgentAccountProber::Output{0, R"({"email": "signed@in"})", ""};
        };
        const auto scripted = scriptedProber();
        return AgentAccountProber(std::move(run), scripted.locate(), scripted.baseEnvironment());
    }
    void release() {
        m_holding = false;
        m_release.start();
        m_release.finish();
    }

    bool m_holding = true;
    QPromise<void> m_release;
};

TEST_F(AccountsModelHeldProbes, OlderProbeNeverOverwritesASignInOrRevivesARemovedAccount) {
    auto model = makeModel(heldProber());
    const auto signingIn = model->addAccount(Kind::claude, "Signing in");
    const auto removed = model->addAccount(Kind::claude, "Removed");
    const auto untouched = model->addAccount(Kind::claude, "Untouched");
    model->setCallbacks({.openTerminal = [](const std::string&, const std::string&) { return Uuid::random(); }});

    auto refresh = model->refresh();
    m_holding = false; // the sign-in watch's probes answer at once
    model->startSignIn(signingIn, true);
    ASSERT_TRUE(test::waitUntil([&] { return !model->signIn(); }));
    QCoro::waitFor(model->remove(removed.id));
    release();
    QCoro::waitFor(std::move(refresh));

    EXPECT_EQ(model->statuses().at(signingIn.id).email, "signed@in");
    EXPECT_FALSE(model->statuses().contains(removed.id));
    EXPECT_EQ(model->statuses().at(untouched.id).email, "old@probe");
}

} // namespace
} // namespace kelvra
