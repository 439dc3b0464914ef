#include "MCP/MCPConnectionsModel.h"

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/ProcessEnvironment.h"
#include "core/TextTrim.h"

#include <QDebug>
#include <QPointer>

namespace kelvra {

namespace {

// The secret store's name of a connector's key, also for ids outside the catalogue.
std::string secretName(const std::string& id) {
    MCPConnector connector;
    connector.id = id;
    return connector.keyEnvVar();
}

QDebug warning() {
    return qWarning().noquote() << "MCPConnectionsModel:";
}

} // namespace

MCPConnectionsModel::MCPConnectionsModel(std::filesystem::path storeFile, std::unique_ptr<SecretStore> secrets)
    : m_storeFile(std::move(storeFile)), m_secrets(std::move(secrets)), m_store(MCPConnectionsStore::load(m_storeFile)) {
    for (const auto& [id, connection] : m_store.connections) {
        if (connection.apiKey)
            m_keysInFile.insert(id);
    }
    m_unsavedKeys = m_keysInFile;
    m_written = m_store.encoded(m_keysInFile);
}

QCoro::Task<std::unique_ptr<MCPConnectionsModel>> MCPConnectionsModel::open(std::filesystem::path storeFile,
                                                                            std::unique_ptr<SecretStore> secrets) {
    std::unique_ptr<MCPConnectionsModel> model(new MCPConnectionsModel(std::move(storeFile), std::move(secrets)));
    co_await model->readKeys();
    // Whether connected or not: a key is there for the agents the user starts by hand too.
    for (const MCPConnector& connector : MCPConnector::catalog()) {
        if (const auto& key = model->keyOf(connector.id))
            ProcessEnvironment::setForChildren(connector.keyEnvVar(), *key);
    }
    co_await model->saveKeys();
    co_return model;
}

std::filesystem::path MCPConnectionsModel::defaultStoreFile() {
    return DataPaths::configDirectory() / "mcp_connections.json";
}

QCoro::Task<> MCPConnectionsModel::readKeys() {
    // Nothing else reaches the model before open() returns, so the connections stay put across
    // the reads.
    for (auto& [id, connection] : m_store.connections) {
        if (connection.apiKey)
            continue; // an older file's key wins; saveKeys moves it
        const SecretState stored = co_await m_secrets->read(secretName(id));
        if (!stored.isKnown())
            warning() << "the key of" << QString::fromStdString(id)
                      << "could not be read:" << QString::fromStdString(stored.reason());
        if (!stored.value().empty())
            connection.apiKey = stored.value();
    }
}

QCoro::Task<> MCPConnectionsModel::saveKeys() {
    if (m_savingKeys)
        co_return; // the pass under way takes up the keys handed over meanwhile
    m_savingKeys = true;
    const QPointer<MCPConnectionsModel> self(this);
    while (!m_unsavedKeys.empty()) {
        const std::string id = m_unsavedKeys.extract(m_unsavedKeys.begin()).value();
        const std::string key = keyOf(id).value_or(std::string());
        const SecretState stored = co_await m_secrets->write(secretName(id), key);
        if (!self)
            co_return;
        if (!stored.holds(key)) {
            warning() << "the key of" << QString::fromStdString(id)
                      << "could not be stored:" << QString::fromStdString(stored.reason());
            continue;
        }
        // The file gives up its clear copy once the store holds the key in use now.
        if (keyOf(id).value_or(std::string()) == key && m_keysInFile.erase(id))
            writeStore();
    }
    m_savingKeys = false;
}

const std::optional<std::string>& MCPConnectionsModel::keyOf(const std::string& id) const {
    static const std::optional<std::string> none;
    const auto it = m_store.connections.find(id);
    return it == m_store.connections.end() ? none : it->second.apiKey;
}

bool MCPConnectionsModel::isConnected(const std::string& id) const {
    const auto it = m_store.connections.find(id);
    return it != m_store.connections.end() && it->second.isConnected;
}

bool MCPConnectionsModel::hasKey(const std::string& id) const {
    return keyOf(id).has_value();
}

std::size_t MCPConnectionsModel::connectedCount() const {
    return std::size_t(std::count_if(MCPConnector::catalog().begin(), MCPConnector::catalog().end(),
                                     [this](const MCPConnector& connector) { return isConnected(connector.id); }));
}

MCPWorkspaceSync::Outcome MCPConnectionsModel::setConnected(const std::string& id, bool connected,
                                                            const std::vector<std::string>& roots) {
    changeStore([&](MCPConnectionsStore& store) { store.connections[id].isConnected = connected; });
    return sync(roots);
}

std::optional<MCPWorkspaceSync::Outcome> MCPConnectionsModel::setAPIKey(const std::string& id,
                                                                        const std::optional<std::string>& key,
                                                                        const std::vector<std::string>& roots) {
    const auto connector = MCPConnector::connector(id);
    if (!connector)
        return std::nullopt;
    std::optional<std::string> trimmed;
    if (key) {
        if (const std::string_view text = TextTrim::whitespaceAndNewlines(*key); !text.empty())
            trimmed = std::string(text);
    }
    const bool connected = isConnected(id);
    changeStore([&](MCPConnectionsStore& store) { store.connections[id] = {connected, trimmed}; });
    if (!trimmed)
        m_keysInFile.erase(id);
    ProcessEnvironment::setForChildren(connector->keyEnvVar(), trimmed);

    std::optional<MCPWorkspaceSync::Outcome> outcome;
    if (connected)
        outcome = sync(roots);
    else
        writeStore();
    m_unsavedKeys.insert(id);
    saveKeys();
    return outcome;
}

MCPWorkspaceSync::Outcome MCPConnectionsModel::sync(const std::vector<std::string>& roots) {
    std::vector<MCPWorkspaceSync::EnabledServer> enabled;
    for (const MCPConnector& connector : MCPConnector::catalog()) {
        if (isConnected(connector.id))
            enabled.push_back({connector, hasKey(connector.id)});
    }
    MCPWorkspaceSync::Outcome outcome = MCPWorkspaceSync::sync(enabled, m_store.managedServersByRoot, roots,
                                                               m_storeFile.parent_path() / "mcp-backups");
    // Roots the outcome leaves out (failed ones, and those not synced now) keep their lists.
    changeStore([&](MCPConnectionsStore& store) {
        for (const auto& [root, names] : outcome.managedByRoot) {
            if (names.empty())
                store.managedServersByRoot.erase(root);
            else
                store.managedServersByRoot[root] = names;
        }
    });
    writeStore();
    std::string text = summary(outcome, enabled.size());
    if (m_lastSyncSummary != text) {
        m_lastSyncSummary = std::move(text);
        emit lastSyncSummaryChanged();
    }
    return outcome;
}

void MCPConnectionsModel::syncIfNeeded(const std::vector<std::string>& roots) {
    if (connectedCount() == 0 && m_store.managedServersByRoot.empty())
        return;
    sync(roots);
}

std::string MCPConnectionsModel::summary(const MCPWorkspaceSync::Outcome& outcome, std::size_t connectedCount) {
    const std::size_t synced = outcome.syncedRoots.size();
    const std::size_t conflicts = outcome.conflicts.size();
    const std::size_t failed = outcome.failedRoots.size();
    if (synced == 0 && conflicts == 0 && failed == 0)
        return connectedCount > 0 ? "No workspace repositories to sync" : "Nothing connected yet";
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " \u00B7 ") + part; };
    if (synced > 0)
        add("Synced " + std::to_string(synced) + (synced == 1 ? " repo" : " repos"));
    if (conflicts > 0)
        add(std::to_string(conflicts) + (conflicts == 1 ? " name conflict" : " name conflicts") + " skipped");
    if (failed > 0)
        add(std::to_string(failed) + " failed");
    return text;
}

void MCPConnectionsModel::writeStore() {
    std::string bytes = m_store.encoded(m_keysInFile);
    if (bytes == m_written)
        return;
    try {
        DataPaths::writeAtomically(bytes, m_storeFile);
        m_written = std::move(bytes);
    } catch (const FileError&) {
        // Silent: the state stays in memory and the next write tries again.
    }
}

void MCPConnectionsModel::changeStore(const std::function<void(MCPConnectionsStore&)>& change) {
    MCPConnectionsStore changed = m_store;
    change(changed);
    if (changed == m_store)
        return;
    m_store = std::move(changed);
    emit storeChanged();
}

} // namespace kelvra

#include "moc_MCPConnectionsModel.cpp"
