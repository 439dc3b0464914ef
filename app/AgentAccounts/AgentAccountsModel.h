#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "AgentAccounts/AgentAccountError.h"
#include "AgentAccounts/AgentAccountLaunchEnvironment.h"
#include "AgentAccounts/AgentAccountProber.h"
#include "AgentAccounts/AgentAccountProvisioner.h"
#include "AgentAccounts/AgentAccountSelection.h"
#include "AgentAccounts/AgentAccountSignInProgress.h"
#include "AgentAccounts/AgentAccountStatus.h"
#include "AgentAccounts/AgentAccountStore.h"
#include "AgentAccounts/AgentAccountsState.h"

namespace kelvra {

// The one long-lived owner of the extra logins of Claude Code and Codex: the stored accounts and
// defaults, their probed sign-in statuses, the user's own exports of the agents' variables, and
// the sign-in of one account at a time. It computes the account variables of every new pane and
// rewrites the shell-state file after every saved change, which running pane shells re-read before
// each command. The application model creates it once at start-up and sets its callbacks; the
// settings page, the pane account chip and the launch menus read it and call its operations.
//
// Lives on the main thread. Probes, provisioning and environment look-ups run off it and their
// results are applied on it; asynchronous operations hold the model through a guarded pointer and
// stop quietly when it is gone. threadSafeAccounts() is the one read for other threads.
class AgentAccountsModel final : public QObject {
    Q_OBJECT

public:
    using AccountError = AgentAccountError;
    using SignInProgress = AgentAccountSignInProgress;
    using Pins = std::map<AgentAccountKind, AgentAccountSelection>;
    using Variables = std::map<std::string, std::string>;
    using Statuses = std::map<Uuid, AgentAccountStatus>;
    // A variable's value for the user (their login shell's when the application lacks it); none
    // when unset. Called from the main thread; may work on any.
    using EnvironmentValue = std::function<QCoro::Task<std::optional<std::string>>(std::string name)>;

    // What the application supplies; each may stay empty.
    struct Callbacks {
        // After every saved change and after a finished sign-in.
        std::function<void()> onAccountsChanged{};
        // Opens a terminal tab running `command`; its pane id, none when no tab could be opened.
        std::function<std::optional<Uuid>(const std::string& title, const std::string& command)> openTerminal{};
        // Once per completed sign-in, with the account as it now stands.
        std::function<void(const AgentAccount&, const AgentAccountStatus&)> onSignInFinished{};
        // Whether a command other than the shell runs in the pane's foreground.
        std::function<bool(const Uuid& pane)> isTerminalBusy{};
        std::function<void(const Uuid& pane)> closeTerminal{};
    };

    static constexpr std::chrono::milliseconds kSignInPollInterval{2000};
    static constexpr std::chrono::milliseconds kSignInTimeout{900'000};
    // How long a finished sign-in waits for the login command to end before merging shared state.
    static constexpr std::chrono::milliseconds kLoginExitWait{120'000};
    static constexpr std::chrono::milliseconds kLoginExitCheckInterval{500};
    static constexpr const char* kShellStateName = "shell-state";

    // Loads the store (an unreadable file gives no accounts and unreadableBackup) and writes the
    // shell-state file. An empty environmentValue asks the user's login-shell environment.
    AgentAccountsModel(AgentAccountStore store, std::filesystem::path accountsRoot, std::filesystem::path home,
                       AgentAccountProber prober, EnvironmentValue environmentValue = {},
                       std::chrono::milliseconds signInPollInterval = kSignInPollInterval,
                       std::chrono::milliseconds signInTimeout = kSignInTimeout, QObject* parent = nullptr);
    ~AgentAccountsModel() override;

    void setCallbacks(Callbacks callbacks);

    const AgentAccountsState& state() const { return m_state; }
    // The last known sign-in status per account id.
    const Statuses& statuses() const { return m_statuses; }
    const std::optional<SignInProgress>& signIn() const { return m_signIn; }
    // The kind's variable as the user exports it in the login shell.
    const std::map<AgentAccountKind, std::string>& userExports() const { return m_userExports; }
    // Set variables that make the agent ignore every account's login.
    const std::map<AgentAccountKind, std::vector<std::string>>& overridingVariables() const {
        return m_overridingVariables;
    }
    // Set variables the agent asks about before using them instead of an account's login.
    const std::map<AgentAccountKind, std::vector<std::string>>& approvalOverridingVariables() const {
        return m_approvalOverridingVariables;
    }
    // Where an unreadable agent_accounts.json was moved at load; fixed at creation.
    const std::optional<std::filesystem::path>& unreadableBackup() const { return m_unreadableBackup; }
    const std::filesystem::path& accountsRoot() const { return m_accountsRoot; }
    const std::filesystem::path& shellStateURL() const { return m_shellStateURL; }

    // The accounts of one kind from a copy of the state kept for other threads; any thread.
    std::vector<AgentAccount> threadSafeAccounts(AgentAccountKind kind) const;

    // The kind's default account, or the system login.
    AgentAccountSelection defaultSelection(AgentAccountKind kind) const;
    // "System account", the account's name, or "Removed account". Any kind gives the same label.
    std::string label(const AgentAccountSelection& selection, AgentAccountKind kind) const;
    // The account variables of a new pane pinned to `pinned` that would otherwise inherit
    // `inherited`. A login-shell export the inherited environment lacks still counts as the
    // user's: the application then leaves that variable alone in the pane.
    AgentAccountLaunchEnvironment launchEnvironment(const Pins& pinned, const Variables& inherited) const;

    // Validates, provisions and saves a new, signed-out account. Throws AccountError; nothing
    // remains after a failure.
    AgentAccount addAccount(AgentAccountKind kind, const std::string& name);
    // No account with the id: nothing. Throws AccountError.
    void rename(const Uuid& id, const std::string& name);
    // An account of another kind or an unknown id changes nothing; neither does a selection that
    // already is the default (nothing saved, nobody called). Throws AccountError.
    void setDefault(const AgentAccountSelection& selection, AgentAccountKind kind);
    // Drops the account (and a default naming it), stops its sign-in, signs it out and moves its
    // folder to the Trash. Throws AccountError when saving fails; nothing changes then.
    QCoro::Task<void> remove(Uuid id);
    // Re-reads the user's environment, then probes every account at once.
    QCoro::Task<void> refresh();
    // Provisions every account folder again, off the main thread; failures are ignored.
    QCoro::Task<void> reprovisionAll();

    // Opens a terminal tab running the agent's login command in the account's folder and watches
    // for a new login. Throws AccountError (cliMissing) before anything changes.
    void startSignIn(const AgentAccount& account, bool isNewAccount);
    // A new watch, with the baseline of the start, for a failed sign-in whose tab is still open.
    void resumeSignInWatch();
    // Stops the sign-in, closes its tab and removes a new account that never signed in.
    void cancelSignIn();
    // Forgets a failed sign-in; a waiting one stays.
    void dismissSignInFailure();

    // The command the sign-in tab runs: the kind's variable set to the folder for this one
    // command, then the executable and the kind's login arguments, each quoted as one word.
    static std::string signInCommand(AgentAccountKind kind, const std::string& directory,
                                     const std::string& executable);

signals:
    void stateChanged();
    void statusesChanged();
    void signInChanged();
    void userExportsChanged();
    void overridingVariablesChanged();
    void approvalOverridingVariablesChanged();

private:
    using Self = QPointer<AgentAccountsModel>;

    std::string validatedName(const std::string& name, AgentAccountKind kind, const std::optional<Uuid>& excluding) const;
    // The only way the state changes: save, publish, mirror, shell-state file, callback.
    void commit(AgentAccountsState next);
    void writeShellState() const;
    // <accounts root>/<kind>/<lower-case id>: the only folder sign-out and disposal act on.
    std::filesystem::path ownFolder(const AgentAccount& account) const;
    bool isOwnFolder(const AgentAccount& account) const;
    // The agent's executable; throws cliMissing when it is not installed.
    std::string requireAgent(AgentAccountKind kind) const;
    void setStatus(const Uuid& id, const AgentAccountStatus& status);
    void eraseStatus(const Uuid& id);
    void setSignIn(std::optional<SignInProgress> progress);
    static QCoro::Task<void> signOutAndDiscard(AgentAccountProber prober, AgentAccount account, bool ownFolder);

    void stopSignIn();
    void watchSignIn(const AgentAccount& account, std::optional<std::string> baseline);
    static QCoro::Task<void> runSignInWatch(Self self, std::uint64_t watch, AgentAccountProber prober,
                                            AgentAccount account, std::optional<std::string> baseline);
    static QCoro::Task<void> finishSignIn(Self self, AgentAccount account, AgentAccountStatus status);
    void signInStalled(const Uuid& id);
    bool isWatching(std::uint64_t watch) const { return m_signInTask == watch; }

    AgentAccountStore m_store;
    std::filesystem::path m_accountsRoot;
    std::filesystem::path m_shellStateURL;
    AgentAccountProvisioner m_provisioner;
    AgentAccountProber m_prober;
    EnvironmentValue m_environmentValue;
    std::chrono::milliseconds m_signInPollInterval;
    std::chrono::milliseconds m_signInTimeout;
    Callbacks m_callbacks;

    AgentAccountsState m_state;
    Statuses m_statuses;
    std::optional<SignInProgress> m_signIn;
    std::map<AgentAccountKind, std::string> m_userExports;
    std::map<AgentAccountKind, std::vector<std::string>> m_overridingVariables;
    std::map<AgentAccountKind, std::vector<std::string>> m_approvalOverridingVariables;
    std::optional<std::filesystem::path> m_unreadableBackup;

    mutable std::mutex m_registryLock;
    AgentAccountsState m_registry;
    // The id of the running sign-in watch; a watch whose id is no longer here ends silently.
    std::optional<std::uint64_t> m_signInTask;
    std::uint64_t m_lastWatch = 0;
    // Completed sign-ins per account: a refresh keeps its older probe result out when it grew.
    std::map<Uuid, int> m_statusRevisions;
};

} // namespace kelvra
