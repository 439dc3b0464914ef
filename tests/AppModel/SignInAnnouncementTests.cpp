// The notice of a finished agent-account sign-in, against the model's real accounts model in the
// test's private home (the agents on PATH are the fixture's stand-ins).
#include "TerminalPaneFixture.h"

#include "AgentAccounts/AgentAccountStore.h"
#include "Settings/SettingsStore.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

struct SignInRow {
    std::string name;
    AgentAccountKind kind;
    bool alreadyDefault;
    std::optional<std::string> email;
    std::string detail;
    bool offersMakeDefault; // and so lives 10 s instead of 4 s
};

class SignInAnnouncement : public test::TerminalPaneTest, public testing::WithParamInterface<SignInRow> {};

TEST_P(SignInAnnouncement, NamesTheAccountAndOffersMakeDefaultOnlyToAnAccountThatIsNotTheDefault) {
    const SignInRow& row = GetParam();
    const AgentAccount account = model->agentAccounts().addAccount(row.kind, "Work");
    if (row.alreadyDefault)
        model->agentAccounts().setDefault(AgentAccountSelection::account(account.id), row.kind);
    model->announceAccountSignIn(account, {AgentAccountStatus::SignIn::signedIn, row.email, {}, {}, {}});

    ASSERT_EQ(model->toasts().size(), 1u);
    const Toast& toast = model->toasts().front();
    EXPECT_EQ(toast.text, "“Work” is signed in");
    EXPECT_EQ(toast.detail, row.detail);
    EXPECT_EQ(toast.kind, ToastKind::success);
    EXPECT_FALSE(toast.isPersistent);
    EXPECT_EQ(toast.objectID, std::nullopt);
    EXPECT_EQ(toast.action ? toast.action->label : "", row.offersMakeDefault ? "Make default" : "");
    EXPECT_FALSE(toast.action && toast.action->prominent);

    const auto lifetime = row.offersMakeDefault ? 10s : 4s;
    scheduler->advance(lifetime - 1ms);
    EXPECT_EQ(model->toasts().size(), 1u);
    scheduler->advance(1ms);
    EXPECT_TRUE(model->toasts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, SignInAnnouncement,
    testing::Values(SignInRow{"ClaudeNotDefaultWithEmail", AgentAccountKind::claude, false, "ana@example.com",
                              "Claude Code · ana@example.com", true},
                    SignInRow{"CodexNotDefaultWithoutEmail", AgentAccountKind::codex, false, std::nullopt, "Codex", true},
                    SignInRow{"ClaudeAlreadyDefault", AgentAccountKind::claude, true, std::nullopt, "Claude Code", false},
                    SignInRow{"CodexAlreadyDefaultWithEmail", AgentAccountKind::codex, true, "bo@example.com",
                              "Codex · bo@example.com", false}),
    [](const auto& row) { return row.param.name; });

using MakeDefaultAction = test::TerminalPaneTest;

TEST_F(MakeDefaultAction, MakesTheSignedInAccountItsKindsSavedDefault) {
    const AgentAccount account = model->agentAccounts().addAccount(AgentAccountKind::codex, "Side project");
    model->announceAccountSignIn(account, {AgentAccountStatus::SignIn::signedIn, {}, {}, {}, {}});
    ASSERT_TRUE(model->toasts().front().action);
    model->toasts().front().action->handler();
    EXPECT_EQ(model->agentAccounts().defaultSelection(AgentAccountKind::codex), AgentAccountSelection::account(account.id));
    EXPECT_EQ(model->agentAccounts().defaultSelection(AgentAccountKind::claude), AgentAccountSelection::system());
    const auto saved = AgentAccountStore::standard().load().value;
    ASSERT_TRUE(saved && saved->defaultAccount(AgentAccountKind::codex));
    EXPECT_EQ(saved->defaultAccount(AgentAccountKind::codex)->id, account.id);
}

TEST_F(MakeDefaultAction, PressedAfterTheModelIsGoneDoesNothing) {
    const AgentAccount account = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    model->announceAccountSignIn(account, {AgentAccountStatus::SignIn::signedIn, {}, {}, {}, {}});
    const std::function<void()> handler = model->toasts().front().action->handler;
    model.reset();
    handler();
    // The fixture's own clean-up needs a model.
    model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    const auto saved = AgentAccountStore::standard().load().value;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->defaultAccount(AgentAccountKind::claude), std::nullopt);
}

} // namespace
} // namespace kelvra
