#include "AgentAccounts/AgentAccountsModel.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "AgentAccounts/AgentAccountEnvironment.h"
#include "Process/ProcessRunner.h"

namespace kelvra {

// Every task and future is named before it is awaited: GCC 12 mishandles temporaries inside a
// co_await expression.

namespace {

// Variables the agent asks about before preferring them to the folder's login; the kind's other
// credential variables win over any login without asking.
const std::vector<std::string>& approvalNames(AgentAccountKind kind) {
    static const std::vector<std::string> claude{"ANTHROPIC_API_KEY"};
    static const std::vector<std::string> codex;
    return kind == AgentAccountKind::claude ? claude : codex;
}

std::vector<std::string> overridingNames(AgentAccountKind kind) {
    std::vector<std::string> names;
    for (const auto& name : AgentAccountProber::credentialVariables(kind))
        if (std::ranges::find(approvalNames(kind), name) == approvalNames(kind).end())
            names.push_back(name);
    return names;
}

// The names among `names` that hold a non-empty value, in order.
std::vector<std::string> setNames(const std::vector<std::string>& names, const AgentAccountsModel::Variables& found) {
    std::vector<std::string> result;
    for (const auto& name : names)
        if (const auto entry = found.find(name); entry != found.end() && !entry->second.empty())
            result.push_back(name);
    return result;
}

template <typename T> void publish(T& field, T value, void (AgentAccountsModel::*changed)(), AgentAccountsModel* model) {
    if (field == value)
        return;
    field = std::move(value);
    emit(model->*changed)();
}

} // namespace

QCoro::Task<void> AgentAccountsModel::refresh() {
    const Self self(this);
    const auto lookup = m_environmentValue;
    std::map<AgentAccountKind, std::string> exports;
    std::map<AgentAccountKind, std::vector<std::string>> overriding;
    std::map<AgentAccountKind, std::vector<std::string>> approval;
    for (AgentAccountKind kind : allAgentAccountKinds) {
        const auto overridingForKind = overridingNames(kind);
        std::vector<std::string> names{std::string(environmentVariable(kind)), managedMarker(kind)};
        names.insert(names.end(), overridingForKind.begin(), overridingForKind.end());
        names.insert(names.end(), approvalNames(kind).begin(), approvalNames(kind).end());
        Variables found;
        for (const auto& name : names) {
            auto asked = lookup(name);
            auto value = co_await std::move(asked);
            if (!self)
                co_return;
            if (value)
                found[name] = std::move(*value);
        }
        if (auto exported = AgentAccountEnvironment::userExport(kind, found))
            exports[kind] = std::move(*exported);
        if (auto set = setNames(overridingForKind, found); !set.empty())
            overriding[kind] = std::move(set);
        if (auto set = setNames(approvalNames(kind), found); !set.empty())
            approval[kind] = std::move(set);
    }
    publish(m_userExports, std::move(exports), &AgentAccountsModel::userExportsChanged, this);
    publish(m_overridingVariables, std::move(overriding), &AgentAccountsModel::overridingVariablesChanged, this);
    publish(m_approvalOverridingVariables, std::move(approval),
            &AgentAccountsModel::approvalOverridingVariablesChanged, this);

    // Every probe starts before the first is awaited, so they run side by side.
    const auto accounts = m_state.accounts;
    const auto revisions = m_statusRevisions;
    const auto prober = m_prober;
    std::vector<QCoro::Task<AgentAccountStatus>> probes;
    for (const AgentAccount& account : accounts)
        probes.push_back(prober.status(account));
    std::vector<AgentAccountStatus> results;
    for (auto& probe : probes) {
        auto status = co_await std::move(probe);
        results.push_back(std::move(status));
    }
    if (!self)
        co_return;

    const auto revisionOf = [](const std::map<Uuid, int>& from, const Uuid& id) {
        const auto entry = from.find(id);
        return entry == from.end() ? 0 : entry->second;
    };
    bool changed = false;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Uuid& id = accounts[i].id;
        // Skipped: removed meanwhile, or signed in meanwhile (that status is newer than this probe).
        if (!m_state.account(id) || revisionOf(m_statusRevisions, id) != revisionOf(revisions, id))
            continue;
        auto& entry = m_statuses[id];
        changed = changed || entry != results[i];
        entry = results[i];
    }
    if (changed)
        emit statusesChanged();
}

QCoro::Task<void> AgentAccountsModel::reprovisionAll() {
    auto done = QtConcurrent::run(&ProcessRunner::workerPool(), [accounts = m_state.accounts, provisioner = m_provisioner] {
        // Every failure is left for the next reprovisioning.
        for (const AgentAccount& account : accounts) {
            try {
                provisioner.prepare(account);
            } catch (const std::exception&) {
            }
            try {
                provisioner.mergeSharedState(account);
            } catch (const std::exception&) {
            }
        }
    });
    co_await done;
}

} // namespace kelvra
