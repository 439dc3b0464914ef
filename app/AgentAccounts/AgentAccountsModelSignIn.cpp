#include "AgentAccounts/AgentAccountsModel.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include "Process/ProcessRunner.h"
#include "core/ShellQuote.h"

namespace kelvra {

// Every task and future is named before it is awaited: GCC 12 mishandles temporaries inside a
// co_await expression.

namespace {

using SignIn = AgentAccountStatus::SignIn;
using Phase = AgentAccountSignInProgress::Phase;
using Clock = std::chrono::steady_clock;

const char* const kNoTerminalMessage = "Couldn't open a terminal for the sign-in.";
const char* const kStalledMessage = "No sign-in detected yet. Finish it in the terminal tab, then check again.";

const std::vector<std::string>& loginArguments(AgentAccountKind kind) {
    static const std::vector<std::string> claude{"auth", "login"};
    static const std::vector<std::string> codex{"login"};
    return kind == AgentAccountKind::claude ? claude : codex;
}

} // namespace

std::string AgentAccountsModel::signInCommand(AgentAccountKind kind, const std::string& directory,
                                              const std::string& executable) {
    std::string command = std::string(environmentVariable(kind)) + "=" + shellSingleQuote(directory) + " " +
                          shellSingleQuote(executable);
    for (const auto& argument : loginArguments(kind))
        command += " " + argument;
    return command;
}

void AgentAccountsModel::startSignIn(const AgentAccount& account, bool isNewAccount) {
    const auto executable = requireAgent(account.kind);
    if (m_signIn && m_signIn->terminalPaneID && m_callbacks.closeTerminal)
        m_callbacks.closeTerminal(*m_signIn->terminalPaneID);
    stopSignIn();
    const auto command = signInCommand(account.kind, account.directory, executable);
    const auto pane = m_callbacks.openTerminal
                          ? m_callbacks.openTerminal("Sign in \u00b7 " + account.name, command)
                          : std::nullopt;
    if (!pane) {
        setSignIn(SignInProgress{account.id, isNewAccount, Phase::failed(kNoTerminalMessage), std::nullopt,
                                 std::nullopt});
        return;
    }
    std::optional<std::string> baseline;
    if (const auto status = m_statuses.find(account.id); status != m_statuses.end())
        baseline = status->second.loginFingerprint;
    setSignIn(SignInProgress{account.id, isNewAccount, Phase::waiting(), pane, baseline});
    watchSignIn(account, baseline);
}

void AgentAccountsModel::resumeSignInWatch() {
    if (!m_signIn || !m_signIn->phase.isFailed() || !m_signIn->terminalPaneID)
        return;
    const auto account = m_state.account(m_signIn->accountID);
    if (!account)
        return;
    auto progress = *m_signIn;
    progress.phase = Phase::waiting();
    setSignIn(progress);
    watchSignIn(*account, progress.baseline);
}

void AgentAccountsModel::cancelSignIn() {
    if (!m_signIn)
        return;
    const auto progress = *m_signIn;
    stopSignIn();
    if (progress.terminalPaneID && m_callbacks.closeTerminal)
        m_callbacks.closeTerminal(*progress.terminalPaneID);
    if (!progress.isNewAccount)
        return;
    // A login the watch missed but a probe saw keeps the account.
    if (const auto status = m_statuses.find(progress.accountID);
        status != m_statuses.end() && status->second.signIn == SignIn::signedIn)
        return;
    const auto account = m_state.account(progress.accountID);
    if (!account)
        return;
    auto next = m_state;
    std::erase_if(next.accounts, [&](const AgentAccount& candidate) { return candidate.id == account->id; });
    try {
        commit(std::move(next));
    } catch (const AccountError&) {
        return; // the account stays as it was
    }
    eraseStatus(account->id);
    signOutAndDiscard(m_prober, *account, isOwnFolder(*account));
}

void AgentAccountsModel::dismissSignInFailure() {
    if (m_signIn && m_signIn->phase.isFailed())
        setSignIn(std::nullopt);
}

void AgentAccountsModel::setSignIn(std::optional<SignInProgress> progress) {
    if (m_signIn == progress)
        return;
    m_signIn = std::move(progress);
    emit signInChanged();
}

void AgentAccountsModel::stopSignIn() {
    m_signInTask.reset();
    setSignIn(std::nullopt);
}

void AgentAccountsModel::watchSignIn(const AgentAccount& account, std::optional<std::string> baseline) {
    m_signInTask = ++m_lastWatch;
    runSignInWatch(Self(this), *m_signInTask, m_prober, account, std::move(baseline));
}

QCoro::Task<void> AgentAccountsModel::runSignInWatch(Self self, std::uint64_t watch, AgentAccountProber prober,
                                                    AgentAccount account, std::optional<std::string> baseline) {
    const auto interval = self->m_signInPollInterval;
    const auto deadline = Clock::now() + self->m_signInTimeout;
    while (Clock::now() < deadline) {
        auto pause = QCoro::sleepFor(interval);
        co_await std::move(pause);
        if (!self || !self->isWatching(watch))
            co_return;
        auto probe = prober.status(account);
        const auto status = co_await std::move(probe);
        if (!self || !self->isWatching(watch))
            co_return;
        if (status.signIn == SignIn::signedIn && status.loginFingerprint != baseline) {
            auto finish = finishSignIn(self, account, status);
            co_await std::move(finish);
            co_return;
        }
    }
    if (self && self->isWatching(watch))
        self->signInStalled(account.id);
}

void AgentAccountsModel::signInStalled(const Uuid& id) {
    if (!m_signIn || m_signIn->accountID != id)
        return;
    m_signInTask.reset();
    auto progress = *m_signIn;
    progress.phase = Phase::failed(kStalledMessage);
    setSignIn(progress);
}

QCoro::Task<void> AgentAccountsModel::finishSignIn(Self self, AgentAccount account, AgentAccountStatus status) {
    if (!self || !self->m_signIn || self->m_signIn->accountID != account.id)
        co_return;
    const auto pane = self->m_signIn->terminalPaneID;
    self->stopSignIn();
    self->setStatus(account.id, status);
    ++self->m_statusRevisions[account.id];

    // The login command may still be writing the folder: merge once it has ended.
    if (pane) {
        const auto giveUp = Clock::now() + kLoginExitWait;
        while (self && self->m_callbacks.isTerminalBusy && self->m_callbacks.isTerminalBusy(*pane) &&
               Clock::now() < giveUp) {
            auto pause = QCoro::sleepFor(kLoginExitCheckInterval);
            co_await std::move(pause);
        }
    }
    if (!self || !self->m_state.account(account.id))
        co_return;
    auto merge = QtConcurrent::run(&ProcessRunner::workerPool(),
                                   [provisioner = self->m_provisioner, current = *self->m_state.account(account.id)] {
                                       try {
                                           provisioner.mergeSharedState(current);
                                       } catch (const std::exception&) {
                                           // The next reprovisioning merges again.
                                       }
                                   });
    co_await merge;
    if (!self)
        co_return;
    const auto signedIn = self->m_state.account(account.id);
    if (!signedIn)
        co_return;
    if (self->m_callbacks.onAccountsChanged)
        self->m_callbacks.onAccountsChanged();
    if (self->m_callbacks.onSignInFinished)
        self->m_callbacks.onSignInFinished(*signedIn, status);
}

} // namespace kelvra
