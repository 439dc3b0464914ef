#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MCP/MCPConnectionsStore.h"
#include "MCP/MCPWorkspaceSync.h"
#include "Security/SecretStore.h"

namespace kelvra {

// Which catalogue connectors the user connected and their keys, and the sync of the connected
// ones into every workspace repository's .mcp.json. The application model opens the one instance
// at start and keeps it; the settings section reads it and calls its operations. Main thread.
//
// A key lives in the secret store under its connector's key variable name, and reaches agents
// only through the environment of the children started afterwards (a pane's shell), never through
// a repository: .mcp.json holds a reference to the variable.
class MCPConnectionsModel final : public QObject {
    Q_OBJECT
public:
    // Loads `storeFile` (mcp_connections.json), reads from `secrets` the keys of the connectors
    // it names and hands every catalogue connector's key to the children started from now on. A
    // key an older file held in the clear goes into the secret store, and the file is rewritten
    // without it; one the secret store refuses stays in the file and in use.
    static QCoro::Task<std::unique_ptr<MCPConnectionsModel>> open(std::filesystem::path storeFile,
                                                                  std::unique_ptr<SecretStore> secrets);
    // mcp_connections.json in the data directory.
    static std::filesystem::path defaultStoreFile();

    const MCPConnectionsStore& store() const { return m_store; }
    // The one-line summary of the last sync; none before the first.
    const std::optional<std::string>& lastSyncSummary() const { return m_lastSyncSummary; }

    bool isConnected(const std::string& id) const;
    bool hasKey(const std::string& id) const;
    // Catalogue connectors only.
    std::size_t connectedCount() const;
    // Where keys really are, for the note where one is entered.
    std::string keyStorageDescription() const { return m_secrets->locationDescription(); }

    // Stores the state (any id), then syncs `roots`. The key and its variable stay as they are.
    MCPWorkspaceSync::Outcome setConnected(const std::string& id, bool connected, const std::vector<std::string>& roots);
    // Stores the trimmed key (blank or none removes it) of a catalogue connector and changes its
    // variable for the children started from now on; then syncs `roots` when the connector is
    // connected, else writes the store and gives none. None, changing nothing, for an id outside
    // the catalogue. The key reaches the secret store after this returns; a refusal is logged.
    std::optional<MCPWorkspaceSync::Outcome> setAPIKey(const std::string& id, const std::optional<std::string>& key,
                                                       const std::vector<std::string>& roots);
    // Syncs the connected connectors into `roots`, records the names owned there and writes the
    // store when it changed.
    MCPWorkspaceSync::Outcome sync(const std::vector<std::string>& roots);
    // sync, unless nothing is connected and no repository holds entries written earlier.
    void syncIfNeeded(const std::vector<std::string>& roots);

    // "Synced 3 repos · 1 name conflict skipped · 2 failed" and the like.
    static std::string summary(const MCPWorkspaceSync::Outcome& outcome, std::size_t connectedCount);

signals:
    // store() changed.
    void storeChanged();
    // lastSyncSummary() changed.
    void lastSyncSummaryChanged();

private:
    MCPConnectionsModel(std::filesystem::path storeFile, std::unique_ptr<SecretStore> secrets);

    QCoro::Task<> readKeys();
    // Hands the keys of m_unsavedKeys to the secret store, one at a time, each as it is when its
    // turn comes.
    QCoro::Task<> saveKeys();
    const std::optional<std::string>& keyOf(const std::string& id) const;
    // Writes the store when it differs from what the file holds; failures are dropped, so the
    // next write tries again.
    void writeStore();
    void changeStore(const std::function<void(MCPConnectionsStore&)>& change);

    std::filesystem::path m_storeFile;
    std::unique_ptr<SecretStore> m_secrets;
    MCPConnectionsStore m_store;
    std::string m_written; // the bytes last read from or written to the file, as encoded
    std::optional<std::string> m_lastSyncSummary;
    // Connectors whose key the file holds in the clear until the secret store takes it.
    std::set<std::string> m_keysInFile;
    std::set<std::string> m_unsavedKeys;
    bool m_savingKeys = false;
};

} // namespace kelvra
