#include "AgentAccounts/AgentAccountsModel.h"

#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include "Agents/CLIAgent.h"

namespace kelvra {

namespace {

const std::vector<std::string>& logoutArguments(AgentAccountKind kind) {
    static const std::vector<std::string> claude{"auth", "logout"};
    static const std::vector<std::string> codex{"logout"};
    return kind == AgentAccountKind::claude ? claude : codex;
}

// Qt falls back to the home trash whenever a volume has none, but when the home trash cannot be
// made (a data home that is a file, or relative) it moves the item into "files" under the working
// folder and reports success. So the Trash is used only when the home trash stands.
bool homeTrashUsable() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome) &&
           QDir().mkpath(dataHome + QStringLiteral("/Trash"));
}

// To the user's Trash, else deleted; links inside go along without their targets being touched.
void discardFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
        return;
    if (homeTrashUsable() && QFile::moveToTrash(QString::fromStdString(folder.string())))
        return;
    std::filesystem::remove_all(folder, error);
}

} // namespace

QCoro::Task<void> AgentAccountsModel::remove(Uuid id) {
    const auto account = m_state.account(id);
    if (!account)
        co_return;
    if (m_signIn && m_signIn->accountID == id) {
        if (m_signIn->terminalPaneID && m_callbacks.closeTerminal)
            m_callbacks.closeTerminal(*m_signIn->terminalPaneID);
        stopSignIn();
    }
    auto next = m_state;
    std::erase_if(next.accounts, [&](const AgentAccount& candidate) { return candidate.id == id; });
    const std::string key(rawValue(account->kind));
    if (const auto entry = next.defaults.find(key); entry != next.defaults.end() && entry->second == id)
        next.defaults.erase(entry);
    commit(std::move(next));
    eraseStatus(id);
    // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await expression.
    auto disposal = signOutAndDiscard(m_prober, *account, isOwnFolder(*account));
    co_await std::move(disposal);
}

// Only an account's own folder is signed out and discarded: a record pointing anywhere else (the
// user's ~/.claude, the kind folder holding every account) is left alone.
QCoro::Task<void> AgentAccountsModel::signOutAndDiscard(AgentAccountProber prober, AgentAccount account,
                                                        bool ownFolder) {
    if (!ownFolder)
        co_return;
    if (const auto executable = prober.locate()(cliAgent(account.kind).commandPrefix())) {
        auto environment =
            AgentAccountProber::environment(account.kind, account.directory, prober.baseEnvironment()());
        auto logout = prober.run()(*executable, logoutArguments(account.kind), std::move(environment));
        co_await std::move(logout);
    }
    discardFolder(account.directory);
}

} // namespace kelvra
