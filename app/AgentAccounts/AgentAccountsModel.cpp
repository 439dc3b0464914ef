#include "AgentAccounts/AgentAccountsModel.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <QString>
#include <QTextBoundaryFinder>

#include "AgentAccounts/AgentAccountEnvironment.h"
#include "Agents/CLIAgent.h"
#include "Usage/UsageShellEnvironment.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

AgentAccountsModel::AgentAccountsModel(AgentAccountStore store, std::filesystem::path accountsRoot,
                                       std::filesystem::path home, AgentAccountProber prober,
                                       EnvironmentValue environmentValue,
                                       std::chrono::milliseconds signInPollInterval,
                                       std::chrono::milliseconds signInTimeout, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_accountsRoot(std::move(accountsRoot)),
      m_shellStateURL(m_accountsRoot / kShellStateName), m_provisioner(std::move(home), m_accountsRoot),
      m_prober(std::move(prober)), m_environmentValue(std::move(environmentValue)),
      m_signInPollInterval(signInPollInterval), m_signInTimeout(signInTimeout) {
    if (!m_environmentValue)
        m_environmentValue = [](std::string name) { return UsageShellEnvironment::value(std::move(name)); };
    auto loaded = m_store.load();
    if (loaded.value)
        m_state = std::move(*loaded.value);
    m_unreadableBackup = loaded.setAsidePath;
    m_registry = m_state;
    writeShellState();
}

AgentAccountsModel::~AgentAccountsModel() = default;

void AgentAccountsModel::setCallbacks(Callbacks callbacks) {
    m_callbacks = std::move(callbacks);
}

std::vector<AgentAccount> AgentAccountsModel::threadSafeAccounts(AgentAccountKind kind) const {
    std::lock_guard lock(m_registryLock);
    return m_registry.accountsFor(kind);
}

AgentAccountSelection AgentAccountsModel::defaultSelection(AgentAccountKind kind) const {
    if (const auto account = m_state.defaultAccount(kind))
        return AgentAccountSelection::account(account->id);
    return AgentAccountSelection::system();
}

std::string AgentAccountsModel::label(const AgentAccountSelection& selection, AgentAccountKind) const {
    if (selection.isSystem())
        return "System account";
    if (const auto account = m_state.account(*selection.accountID()))
        return account->name;
    return "Removed account";
}

AgentAccountLaunchEnvironment AgentAccountsModel::launchEnvironment(const Pins& pinned,
                                                                    const Variables& inherited) const {
    Variables adjusted = inherited;
    for (const auto& [kind, exported] : m_userExports) {
        if (AgentAccountEnvironment::userExport(kind, adjusted))
            continue;
        adjusted[std::string(environmentVariable(kind))] = exported;
        adjusted.erase(managedMarker(kind));
    }
    return AgentAccountEnvironment::launchEnvironment(m_state, pinned, adjusted, m_shellStateURL);
}

std::string AgentAccountsModel::validatedName(const std::string& name, AgentAccountKind kind,
                                              const std::optional<Uuid>& excluding) const {
    const std::string trimmed(TextTrim::whitespaceAndNewlines(name));
    if (trimmed.empty())
        throw AccountError::emptyName();
    const QString text = QString::fromStdString(trimmed);
    if (graphemeCount(text) > AccountError::kMaximumNameLength)
        throw AccountError::nameTooLong();
    for (const AgentAccount& other : m_state.accountsFor(kind)) {
        if (other.id != excluding &&
            QString::compare(QString::fromStdString(other.name), text, Qt::CaseInsensitive) == 0)
            throw AccountError::duplicateName(trimmed);
    }
    return trimmed;
}

std::string AgentAccountsModel::requireAgent(AgentAccountKind kind) const {
    auto executable = m_prober.locate()(cliAgent(kind).commandPrefix());
    if (!executable)
        throw AccountError::cliMissing(std::string(displayName(kind)));
    return std::move(*executable);
}

std::filesystem::path AgentAccountsModel::ownFolder(const AgentAccount& account) const {
    return m_accountsRoot / std::string(rawValue(account.kind)) / lowercased(account.id.toString());
}

bool AgentAccountsModel::isOwnFolder(const AgentAccount& account) const {
    return std::filesystem::path(account.directory).lexically_normal() == ownFolder(account).lexically_normal();
}

AgentAccount AgentAccountsModel::addAccount(AgentAccountKind kind, const std::string& name) {
    const auto validName = validatedName(name, kind, std::nullopt);
    requireAgent(kind);
    AgentAccount account;
    account.id = Uuid::random();
    account.kind = kind;
    account.name = validName;
    account.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    account.directory = ownFolder(account).string();
    try {
        m_provisioner.prepare(account);
    } catch (const std::exception& failure) {
        throw AccountError::couldNotCreateFolder(failure.what());
    }
    auto next = m_state;
    next.accounts.push_back(account);
    try {
        commit(std::move(next));
    } catch (const AccountError&) {
        std::error_code ignored;
        std::filesystem::remove_all(account.directory, ignored);
        throw;
    }
    setStatus(account.id, {AgentAccountStatus::SignIn::signedOut, {}, {}, {}, {}});
    return account;
}

void AgentAccountsModel::rename(const Uuid& id, const std::string& name) {
    const auto account = m_state.account(id);
    if (!account)
        return;
    const auto validName = validatedName(name, account->kind, id);
    auto next = m_state;
    for (AgentAccount& candidate : next.accounts)
        if (candidate.id == id)
            candidate.name = validName;
    commit(std::move(next));
}

void AgentAccountsModel::setDefault(const AgentAccountSelection& selection, AgentAccountKind kind) {
    auto next = m_state;
    const std::string key(rawValue(kind));
    if (selection.isSystem()) {
        next.defaults.erase(key);
    } else {
        const auto account = m_state.account(*selection.accountID());
        if (!account || account->kind != kind)
            return;
        next.defaults[key] = account->id;
    }
    if (next == m_state)
        return;
    commit(std::move(next));
}

void AgentAccountsModel::commit(AgentAccountsState next) {
    try {
        m_store.save(next);
    } catch (const std::exception& failure) {
        throw AccountError::couldNotSave(failure.what());
    }
    m_state = std::move(next);
    {
        std::lock_guard lock(m_registryLock);
        m_registry = m_state;
    }
    emit stateChanged();
    writeShellState();
    if (m_callbacks.onAccountsChanged)
        m_callbacks.onAccountsChanged();
}

void AgentAccountsModel::writeShellState() const {
    std::error_code ignored;
    std::filesystem::create_directories(m_accountsRoot, ignored);
    try {
        DataPaths::writeAtomically(AgentAccountEnvironment::shellState(m_state), m_shellStateURL);
    } catch (const std::exception&) {
        // Open panes stay on their previous account until the next successful commit.
    }
}

void AgentAccountsModel::setStatus(const Uuid& id, const AgentAccountStatus& status) {
    m_statuses[id] = status;
    emit statusesChanged();
}

void AgentAccountsModel::eraseStatus(const Uuid& id) {
    if (m_statuses.erase(id))
        emit statusesChanged();
}

} // namespace kelvra

#include "moc_AgentAccountsModel.cpp"
