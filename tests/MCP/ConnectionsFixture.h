#pragma once

#include "MCP/MCPConnectionsModel.h"
#include "Security/FileSecretStore.h"
#include "core/ProcessEnvironment.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kelvra::test {

inline const char* const context7Variable = "KELVRA_MCP_CONTEXT7_KEY";

// A data directory with mcp_connections.json and the secret store's private file, and one
// repository whose .mcp.json the model syncs.
class ConnectionsFixture : public ::testing::Test {
protected:
    // Rows of one process must not see each other's keys.
    void SetUp() override { ProcessEnvironment::setForChildren(context7Variable, std::nullopt); }

    std::filesystem::path storeFile() const { return m_data.path() / "mcp_connections.json"; }
    std::filesystem::path secretsFile() const { return m_data.path() / "secrets.json"; }
    std::filesystem::path configFile() const { return m_repo.path() / ".mcp.json"; }

    std::unique_ptr<MCPConnectionsModel> open(std::unique_ptr<SecretStore> secrets = nullptr) const {
        if (!secrets)
            secrets = std::make_unique<FileSecretStore>(secretsFile());
        return QCoro::waitFor(MCPConnectionsModel::open(storeFile(), std::move(secrets)));
    }

    // What the secret store's file holds under `name`.
    std::optional<std::string> storedKey(const std::string& name = context7Variable) const {
        FileSecretStore secrets(secretsFile());
        const SecretState state = QCoro::waitFor(secrets.read(name));
        return state.kind() == SecretState::Kind::value ? std::optional(state.value()) : std::nullopt;
    }

    // The variable as the children started now get it.
    static std::optional<std::string> childVariable(const std::string& name = context7Variable) {
        const auto variables = ProcessEnvironment::current().variables();
        const auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional(it->second);
    }

    TempDir m_data{"kelvra-data"};
    GitRepoFixture m_repo;
};

} // namespace kelvra::test
