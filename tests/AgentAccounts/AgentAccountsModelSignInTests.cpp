#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "AgentAccountsModelFixture.h"
#include "Process/ProcessRunner.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Kind = AgentAccountKind;
using Phase = AgentAccountSignInProgress::Phase;
using Output = AgentAccountProber::Output;

const char* const kNoTerminal = "Couldn't open a terminal for the sign-in.";
const char* const kStalled = "No sign-in detected yet. Finish it in the terminal tab, then check again.";

// An answer of Claude Code's status command: exit status 1 for an empty text.
Output claudeAnswer(const std::string& stdout) {
    return {stdout.empty() ? 1 : 0, stdout, ""};
}

// The model with the application's side played by the test: terminal tabs that open (or not),
// their closing, busy panes, and the announcements.
class AccountsModelSignIn : public test::AccountsModelFixture, public ::testing::Test {
protected:
    AccountsModelSignIn() { fs::create_directories(dataHome); }

    void wire(AgentAccountsModel& model) {
        AgentAccountsModel::Callbacks callbacks;
        callbacks.onAccountsChanged = [this] { ++accountsChanged; };
        callbacks.openTerminal = [this](const std::string& title, const std::string& command) {
            opened.push_back({title, command});
            panes.push_back(Uuid::random());
            return std::optional(panes.back());
        };
        callbacks.onSignInFinished = [this](const AgentAccount& account, const AgentAccountStatus& status) {
            finished.push_back({account, status});
        };
        callbacks.closeTerminal = [this](const Uuid& pane) { closed.push_back(pane); };
        model.setCallbacks(std::move(callbacks));
    }

    void answer(std::vector<std::string> stdouts, const std::string& agent = "claude") {
        auto& queue = (*answers)[agent];
        queue.clear();
        for (const auto& text : stdouts)
            queue.push_back(claudeAnswer(text));
    }

    bool waitForStall(const AgentAccountsModel& model) {
        return test::waitUntil([&] { return model.signIn() && model.signIn()->phase.isFailed(); });
    }

    fs::path dataHome = dir.path() / "xdg-data";
    test::ScopedEnv m_dataHome{"XDG_DATA_HOME", dataHome.c_str()};
    std::vector<std::pair<std::string, std::string>> opened;
    std::vector<Uuid> panes;
    std::vector<Uuid> closed;
    std::vector<std::pair<AgentAccount, AgentAccountStatus>> finished;
    int accountsChanged = 0;
};

// --- starting -------------------------------------------------------------------------------------------

struct SignInNoTerminalCase {
    const char* name;
    bool hasCallback;
};

class AccountsModelSignInNoTerminal : public AccountsModelSignIn,
                                      public ::testing::WithParamInterface<SignInNoTerminalCase> {};

TEST_P(AccountsModelSignInNoTerminal, FailsAtOnceAndCannotBeResumed) {
    auto model = makeModel();
    const auto work = model->addAccount(Kind::claude, "Work");
    if (GetParam().hasCallback) {
        AgentAccountsModel::Callbacks callbacks;
        callbacks.openTerminal = [](const std::string&, const std::string&) { return std::optional<Uuid>(); };
        model->setCallbacks(std::move(callbacks));
    }
    model->startSignIn(work, true);
    const AgentAccountSignInProgress failed{work.id, true, Phase::failed(kNoTerminal), std::nullopt, std::nullopt};
    EXPECT_EQ(model->signIn(), failed);
    model->resumeSignInWatch();
    EXPECT_EQ(model->signIn(), failed);
    model->dismissSignInFailure();
    EXPECT_FALSE(model->signIn());
}

INSTANTIATE_TEST_SUITE_P(Rows, AccountsModelSignInNoTerminal,
                         ::testing::Values(SignInNoTerminalCase{"NoCallback", false},
                                           SignInNoTerminalCase{"CallbackOpensNothing", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AccountsModelSignIn, MissingAgentChangesNothing) {
    auto model = makeModel();
    wire(*model);
    const auto work = model->addAccount(Kind::codex, "Work");
    model->startSignIn(work, false);
    installed->erase("claude");
    const auto other = AgentAccount{Uuid::random(), Kind::claude, "Other", (root / "claude" / "x").string(), {}};
    try {
        model->startSignIn(other, false);
        ADD_FAILURE() << "started";
    } catch (const AgentAccountError& error) {
        EXPECT_EQ(error, AgentAccountError::cliMissing("Claude Code"));
    }
    EXPECT_EQ(model->signIn()->accountID, work.id) << "the running sign-in stays";
    EXPECT_TRUE(closed.empty());
}

TEST_F(AccountsModelSignIn, StartingAnotherClosesTheFirstTerminal) {
    auto model = makeModel();
    wire(*model);
    const auto first = model->addAccount(Kind::codex, "First");
    const auto second = model->addAccount(Kind::claude, "Second");
    answer({R"({"email": "s@x"})"});
    answer({"ok"}, "codex"); // would complete the first at its first probe

    model->startSignIn(first, true);
    model->startSignIn(second, false);
    EXPECT_EQ(closed, std::vector<Uuid>{panes[0]});
    EXPECT_EQ(model->signIn(),
              (AgentAccountSignInProgress{second.id, false, Phase::waiting(), panes[1], std::nullopt}));
    ASSERT_TRUE(test::waitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, second);
    EXPECT_EQ(model->statuses().at(first.id).signIn, AgentAccountStatus::SignIn::signedOut);
    for (const auto& run : *runs)
        EXPECT_FALSE(run.executable.ends_with("codex")) << "the first watch probed";
}

// The sign-in tab's command, run by real shells: the folder and the executable stay one word
// each whatever they hold, and the account's name never reaches the command.
struct SignInShellCase {
    const char* name;
    const char* shell;
};

class AccountsModelSignInCommand : public AccountsModelSignIn,
                                   public ::testing::WithParamInterface<SignInShellCase> {};

TEST_P(AccountsModelSignInCommand, KeepsFolderAndExecutableOneWordEach) {
    if (!fs::exists(GetParam().shell))
        GTEST_SKIP() << GetParam().shell << " is not installed";
    bin = dir.path() / "it's $HOME bin";
    fs::create_directories(bin);
    writeAgent("claude", "exit 0");
    const auto quotedRoot = dir.path() / "it's data" / "agent-accounts";
    AgentAccountsModel model(AgentAccountStore(storeFile), quotedRoot, home, binProber(), environmentOf({}));
    wire(model);
    const auto account = model.addAccount(Kind::claude, "Bob's $(touch pwned)");

    model.startSignIn(account, false);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "Sign in \u00b7 Bob's $(touch pwned)");
    EXPECT_EQ(opened[0].second.find("Bob"), std::string::npos);
    model.cancelSignIn(); // before the watch's first probe
    ProcessRunner::Request request;
    request.executable = GetParam().shell;
    request.arguments = {"-c", opened[0].second};
    request.directory = dir.path().string();
    request.environment = ProcessEnvironment::current();
    ASSERT_TRUE(ProcessRunner::runBlocking(request).succeeded());

    const auto logged = agentRuns("claude");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].arguments, (std::vector<std::string>{"auth", "login"}));
    EXPECT_EQ(logged[0].environment.at("CLAUDE_CONFIG_DIR"), account.directory);
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Shells, AccountsModelSignInCommand,
                         ::testing::Values(SignInShellCase{"Bash", "/bin/bash"},
                                           SignInShellCase{"Zsh", "/usr/bin/zsh"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AccountsModelSignInCommandText, SetsTheVariableForTheOneCommand) {
    EXPECT_EQ(AgentAccountsModel::signInCommand(Kind::claude, "/path/to/account", "/path/to/claude"),
              "CLAUDE_CONFIG_DIR='/path/to/account' '/path/to/claude' auth login");
    EXPECT_EQ(AgentAccountsModel::signInCommand(Kind::codex, "/a'b", "/bin/codex"),
              "CODEX_HOME='/a'\\''b' '/bin/codex' login");
}

// --- watching and finishing -----------------------------------------------------------------------------

struct SignInWatchCase {
    const char* name;
    std::optional<std::string> before; // the status probed before the sign-in starts
    std::vector<std::string> answers;  // the watch's probes; the last repeats
    std::string fingerprint;           // of the status the sign-in finishes with
};

class AccountsModelSignInWatch : public AccountsModelSignIn, public ::testing::WithParamInterface<SignInWatchCase> {};

TEST_P(AccountsModelSignInWatch, FinishesOnlyOnANewLogin) {
    const auto& row = GetParam();
    auto model = makeModel();
    wire(*model);
    const auto work = model->addAccount(Kind::claude, "Work");
    if (row.before) {
        answer({*row.before});
        QCoro::waitFor(model->refresh());
    }
    answer(row.answers);
    accountsChanged = 0;

    model->startSignIn(work, !row.before);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.empty(); }));
    EXPECT_FALSE(model->signIn());
    EXPECT_EQ(finished.size(), 1u);
    const auto expected = AgentAccountProber::parseClaudeStatus(claudeAnswer(row.answers.back()));
    EXPECT_EQ(expected.loginFingerprint, row.fingerprint);
    EXPECT_EQ(finished[0].first, work);
    EXPECT_EQ(finished[0].second, expected);
    EXPECT_EQ(model->statuses().at(work.id), expected);
    EXPECT_EQ(accountsChanged, 1);
    EXPECT_TRUE(closed.empty()) << "the tab stays open on success";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountsModelSignInWatch,
    ::testing::Values(
        SignInWatchCase{"NewAccountAtTheFirstFingerprint", std::nullopt, {"", "", R"({"email": "a@b"})"}, "a@b|"},
        SignInWatchCase{"AnswerThatIsNotJsonDoesNotFinish", std::nullopt, {"Logged in", R"({"email": "a@b"})"}, "a@b|"},
        SignInWatchCase{"SameLoginAgainDoesNotFinish",
                        R"({"email": "a@b", "loginExpiresAt": 1})",
                        {R"({"email": "a@b", "loginExpiresAt": 1})", R"({"email": "a@b", "loginExpiresAt": 1})",
                         R"({"email": "a@b", "loginExpiresAt": 2})"},
                        "a@b|2"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AccountsModelSignIn, StallsAndResumesWithTheFirstBaseline) {
    auto model = makeModel(std::nullopt, {}, std::chrono::milliseconds(5), std::chrono::milliseconds(40));
    wire(*model);
    const auto work = model->addAccount(Kind::claude, "Work");
    answer({R"({"email": "a@b"})"});
    QCoro::waitFor(model->refresh());

    model->startSignIn(work, false);
    ASSERT_TRUE(waitForStall(*model));
    EXPECT_EQ(model->signIn(), (AgentAccountSignInProgress{work.id, false, Phase::failed(kStalled), panes[0], "a@b|"}));
    EXPECT_TRUE(finished.empty());

    // A refresh meanwhile sees the new login; the resumed watch still compares with the start's.
    answer({R"({"email": "c@d"})"});
    QCoro::waitFor(model->refresh());
    model->resumeSignInWatch();
    EXPECT_EQ(model->signIn()->phase, Phase::waiting());
    ASSERT_TRUE(test::waitUntil([&] { return !finished.empty(); }));
    EXPECT_FALSE(model->signIn());
    EXPECT_EQ(finished[0].second.email, "c@d");
}

TEST_F(AccountsModelSignIn, DismissingForgetsOnlyAFailure) {
    auto model = makeModel();
    wire(*model);
    const auto work = model->addAccount(Kind::claude, "Work");
    answer({""});
    model->startSignIn(work, true);
    const auto waiting = model->signIn();
    model->dismissSignInFailure();
    model->resumeSignInWatch();
    EXPECT_EQ(model->signIn(), waiting);
    model->cancelSignIn();
}

TEST_F(AccountsModelSignIn, RemovalDuringTheWatchEndsItSilently) {
    auto model = makeModel();
    wire(*model);
    const auto work = model->addAccount(Kind::claude, "Work");
    answer({""});
    model->startSignIn(work, true);
    ASSERT_TRUE(test::waitUntil([&] { return !runs->empty(); })) << "the watch probes";

    answer({R"({"email": "late@x"})"});
    QCoro::waitFor(model->remove(work.id));
    EXPECT_EQ(closed, std::vector<Uuid>{panes[0]});
    EXPECT_FALSE(model->signIn());
    const auto probes = runs->size();
    EXPECT_FALSE(test::waitUntil([&] { return !finished.empty(); }, std::chrono::milliseconds(200)));
    EXPECT_FALSE(model->statuses().contains(work.id));
    EXPECT_EQ(runs->size(), probes) << "the watch still probes";
}

// --- cancelling -------------------------------------------------------------------------------------------

enum class CancelledAccount { newNeverSignedIn, newSeenSignedIn, existing };

struct SignInCancelCase {
    const char* name;
    CancelledAccount account;
    bool kept;
};

class AccountsModelSignInCancel : public AccountsModelSignIn, public ::testing::WithParamInterface<SignInCancelCase> {};

TEST_P(AccountsModelSignInCancel, RemovesOnlyANewAccountThatNeverSignedIn) {
    const auto& row = GetParam();
    auto model = makeModel();
    wire(*model);
    const auto work = model->addAccount(Kind::claude, "Work");
    if (row.account == CancelledAccount::newSeenSignedIn) {
        // Signed in without a fingerprint: the watch goes on, the account is known to be usable.
        answer({"Logged in"});
        QCoro::waitFor(model->refresh());
    } else {
        answer({""});
    }
    model->startSignIn(work, row.account != CancelledAccount::existing);
    runs->clear();

    model->cancelSignIn();
    EXPECT_FALSE(model->signIn());
    EXPECT_EQ(closed, std::vector<Uuid>{panes[0]});
    if (row.kept) {
        EXPECT_TRUE(model->state().account(work.id));
        EXPECT_TRUE(model->statuses().contains(work.id));
        EXPECT_TRUE(fs::is_directory(work.directory));
        return;
    }
    EXPECT_FALSE(model->state().account(work.id));
    EXPECT_FALSE(AgentAccountStore(storeFile).load().value->account(work.id));
    EXPECT_FALSE(model->statuses().contains(work.id));
    ASSERT_TRUE(test::waitUntil([&] { return !fs::exists(work.directory); }));
    EXPECT_TRUE(fs::is_directory(dataHome / "Trash" / "files" / lowerCaseID(work.id)));
    ASSERT_FALSE(runs->empty());
    EXPECT_EQ(runs->back().arguments, (std::vector<std::string>{"auth", "logout"}));
    EXPECT_EQ(runs->back().environment.at("CLAUDE_CONFIG_DIR"), work.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountsModelSignInCancel,
    ::testing::Values(SignInCancelCase{"NewAccountNeverSignedIn", CancelledAccount::newNeverSignedIn, false},
                      SignInCancelCase{"NewAccountSeenSignedIn", CancelledAccount::newSeenSignedIn, true},
                      SignInCancelCase{"ExistingAccount", CancelledAccount::existing, true}),
    [](const auto& row) { return std::string(row.param.name); });

// --- merging once the login command has ended ------------------------------------------------------------

struct SignInBusyCase {
    const char* name;
    int busyAnswers; // how many times the pane still runs the login command
};

class AccountsModelSignInBusy : public AccountsModelSignIn, public ::testing::WithParamInterface<SignInBusyCase> {};

TEST_P(AccountsModelSignInBusy, MergesAfterTheLoginCommandEnded) {
    std::ofstream(home / ".claude.json") << R"({"theme": "dark"})";
    auto model = makeModel();
    const auto work = model->addAccount(Kind::claude, "Work");
    std::ofstream(fs::path(work.directory) / ".claude.json") << "{}";
    const auto merged = [&] {
        return nlohmann::json::parse(test::readFile(fs::path(work.directory) / ".claude.json")).contains("theme");
    };
    int busyChecks = 0;
    bool mergedWhileBusy = false;
    AgentAccountsModel::Callbacks withBusy;
    withBusy.openTerminal = [this](const std::string&, const std::string&) {
        panes.push_back(Uuid::random());
        return std::optional(panes.back());
    };
    withBusy.isTerminalBusy = [&](const Uuid& pane) {
        EXPECT_EQ(pane, panes.at(0));
        mergedWhileBusy = mergedWhileBusy || merged();
        return busyChecks++ < GetParam().busyAnswers;
    };
    withBusy.onSignInFinished = [&](const AgentAccount& account, const AgentAccountStatus& status) {
        finished.push_back({account, status});
    };
    model->setCallbacks(std::move(withBusy));
    answer({R"({"email": "a@b"})"});

    model->startSignIn(work, true);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(busyChecks, GetParam().busyAnswers + 1);
    EXPECT_FALSE(mergedWhileBusy);
    EXPECT_TRUE(merged());
}

INSTANTIATE_TEST_SUITE_P(Rows, AccountsModelSignInBusy,
                         ::testing::Values(SignInBusyCase{"TerminalAlreadyIdle", 0},
                                           SignInBusyCase{"LoginCommandStillRunning", 2}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
