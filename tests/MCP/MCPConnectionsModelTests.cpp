#include "MCP/MCPConnectionsModel.h"

#include <nlohmann/json.hpp>

#include "ConfigFiles.h"
#include "ConnectionsFixture.h"
#include "support/FileMode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace kelvra;
namespace fs = std::filesystem;
using Roots = std::vector<std::string>;

namespace {

// A store document; "ROOT" stands for the repository's path.
std::string store(const std::string& connections, const std::string& managed = "") {
    return R"({"version": 1, "connections": {)" + connections + R"(}, "managedServersByRoot": {)" + managed + "}}";
}
const std::string context7 = std::string(R"("context7": )") + test::context7Entry;
const std::string context7WithKey = std::string(R"("context7": )") + test::context7EntryWithKey;
const std::string modelUserServer = R"("mine": {"command": "./serve"})";

std::string withRoot(std::string text, const std::string& root) {
    for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at + root.size()))
        text.replace(at, 4, root);
    return text;
}

struct ModelCase {
    std::string name;
    std::string storeBefore; // empty: no file
    std::optional<std::string> keyBefore; // context7's key in the secret store
    std::optional<std::string> configBefore; // the repository's .mcp.json
    std::function<void(MCPConnectionsModel&, const Roots&)> act;
    std::optional<std::string> storeAfter; // none: the store file left as it was
    std::optional<std::string> configAfter; // none: .mcp.json left as it was
    std::optional<std::string> key; // context7's key after: stored, known and handed to children
    std::optional<std::string> summary;
};

void PrintTo(const ModelCase& row, std::ostream* out) {
    *out << row.name;
}

class ConnectionsModel : public test::ConnectionsFixture, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ConnectionsModel, OperationChangesExactlyWhatItShould) {
    const ModelCase& row = GetParam();
    const std::string root = m_repo.pathString();
    if (!row.storeBefore.empty())
        m_data.write(storeFile().filename(), withRoot(row.storeBefore, root));
    if (row.keyBefore) {
        FileSecretStore secrets(secretsFile());
        QCoro::waitFor(secrets.write(test::context7Variable, *row.keyBefore));
    }
    if (row.configBefore)
        m_repo.write(".mcp.json", *row.configBefore);
    const ino_t storeInode = test::inodeOf(storeFile());
    const ino_t configInode = test::inodeOf(configFile());
    const std::string configBytes = test::readFile(configFile());

    const auto model = open();
    row.act(*model, {root});

    if (row.storeAfter) {
        EXPECT_EQ(test::jsonOf(storeFile()), nlohmann::json::parse(withRoot(*row.storeAfter, root)));
        EXPECT_EQ(test::modeOf(storeFile()), 0600u);
    } else {
        EXPECT_EQ(test::inodeOf(storeFile()), storeInode);
    }
    EXPECT_EQ(test::readFile(storeFile()).find("apiKey"), std::string::npos);
    if (row.configAfter) {
        EXPECT_EQ(test::jsonOf(configFile()), nlohmann::json::parse(*row.configAfter));
        test::expectJqReads(configFile());
    } else {
        EXPECT_EQ(test::inodeOf(configFile()), configInode);
        EXPECT_EQ(test::readFile(configFile()), configBytes);
    }
    EXPECT_EQ(storedKey(), row.key);
    EXPECT_EQ(model->hasKey("context7"), row.key.has_value());
    EXPECT_EQ(childVariable(), row.key);
    EXPECT_EQ(model->lastSyncSummary(), row.summary);

    // Whatever the operation left, a restart finds.
    const auto reopened = open();
    EXPECT_EQ(reopened->store(), model->store());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionsModel,
    ::testing::Values(
        ModelCase{"ConnectSyncsTheRoots", "", std::nullopt, std::nullopt,
                  [](MCPConnectionsModel& model, const Roots& roots) { model.setConnected("github", true, roots); },
                  store(R"("github": {"isConnected": true})", R"("ROOT": ["github"])"), test::serversDocument(test::githubServer), std::nullopt,
                  "Synced 1 repo"},
        ModelCase{"ConnectWithoutRootsIsStillStored", "", std::nullopt, std::nullopt,
                  [](MCPConnectionsModel& model, const Roots&) { model.setConnected("github", true, {}); },
                  store(R"("github": {"isConnected": true})"), std::nullopt, std::nullopt,
                  "No workspace repositories to sync"},
        ModelCase{"DisconnectTakesTheEntryOut", store(R"("github": {"isConnected": true})", R"("ROOT": ["github"])"),
                  std::nullopt, test::serversDocument(modelUserServer + "," + test::githubServer),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.setConnected("github", false, roots); },
                  store(R"("github": {"isConnected": false})"), test::serversDocument(modelUserServer), std::nullopt, "Synced 1 repo"},
        ModelCase{"DisconnectWithoutRootsKeepsTheOwnedNames",
                  store(R"("github": {"isConnected": true})", R"("ROOT": ["github"])"), std::nullopt, test::serversDocument(test::githubServer),
                  [](MCPConnectionsModel& model, const Roots&) { model.setConnected("github", false, {}); },
                  store(R"("github": {"isConnected": false})", R"("ROOT": ["github"])"), std::nullopt, std::nullopt,
                  "Nothing connected yet"},
        ModelCase{"ConnectOverAUserEntryIsAConflict", "", std::nullopt, test::serversDocument(R"("github": {"url": "mine"})"),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.setConnected("github", true, roots); },
                  store(R"("github": {"isConnected": true})"), std::nullopt, std::nullopt,
                  "Synced 1 repo \u00B7 1 name conflict skipped"},
        ModelCase{"KeyOfADisconnectedConnectorTouchesNoRepository", "", std::nullopt, test::serversDocument(modelUserServer),
                  [](MCPConnectionsModel& model, const Roots& roots) {
                      EXPECT_EQ(model.setAPIKey("context7", " ctx7sk-one\n", roots), std::nullopt);
                  },
                  store(R"("context7": {"isConnected": false})"), std::nullopt, "ctx7sk-one", std::nullopt},
        ModelCase{"KeyOfBlanksRemovesKeyAndVariable", store(R"("context7": {"isConnected": false})"), "ctx7sk-old",
                  std::nullopt,
                  [](MCPConnectionsModel& model, const Roots& roots) { model.setAPIKey("context7", " \n\t\r\n", roots); },
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ModelCase{"IdOutsideTheCatalogueChangesNothing", "", std::nullopt, std::nullopt,
                  [](MCPConnectionsModel& model, const Roots& roots) {
                      EXPECT_EQ(model.setAPIKey("mine", "secret", roots), std::nullopt);
                      EXPECT_FALSE(model.hasKey("mine"));
                  },
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ModelCase{"KeyOnAConnectedConnectorRewritesItsEntry",
                  store(R"("context7": {"isConnected": true})", R"("ROOT": ["context7"])"), std::nullopt,
                  test::serversDocument(context7),
                  [](MCPConnectionsModel& model, const Roots& roots) {
                      EXPECT_NE(model.setAPIKey("context7", "ctx7sk-two", roots), std::nullopt);
                  },
                  std::nullopt, test::serversDocument(context7WithKey), "ctx7sk-two", "Synced 1 repo"},
        ModelCase{"RemovingTheKeyTakesTheHeaderOut",
                  store(R"("context7": {"isConnected": true})", R"("ROOT": ["context7"])"), "ctx7sk-old",
                  test::serversDocument(context7WithKey),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.setAPIKey("context7", std::nullopt, roots); },
                  std::nullopt, test::serversDocument(context7), std::nullopt, "Synced 1 repo"},
        ModelCase{"DisconnectingKeepsTheKey", store(R"("context7": {"isConnected": true})", R"("ROOT": ["context7"])"),
                  "ctx7sk-kept", test::serversDocument(context7WithKey),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.setConnected("context7", false, roots); },
                  store(R"("context7": {"isConnected": false})"), R"({"mcpServers": {}})", "ctx7sk-kept",
                  "Synced 1 repo"},
        ModelCase{"KeyOfADisconnectedConnectorIsExportedAtStart", store(R"("context7": {"isConnected": false})"),
                  "ctx7sk-start", std::nullopt, [](MCPConnectionsModel&, const Roots&) {}, std::nullopt, std::nullopt,
                  "ctx7sk-start", std::nullopt},
        ModelCase{"SyncIfNeededIdlesWithNothingConnectedOrOwned", store(R"("github": {"isConnected": false})"),
                  std::nullopt, test::serversDocument(modelUserServer),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.syncIfNeeded(roots); }, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt},
        ModelCase{"SyncIfNeededCleansUpAfterTheLastDisconnect",
                  store(R"("github": {"isConnected": false})", R"("ROOT": ["github"])"), std::nullopt,
                  test::serversDocument(modelUserServer + "," + test::githubServer),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.syncIfNeeded(roots); },
                  store(R"("github": {"isConnected": false})"), test::serversDocument(modelUserServer), std::nullopt, "Synced 1 repo"},
        ModelCase{"SyncThatChangesNothingWritesNothing",
                  store(R"("github": {"isConnected": true})", R"("ROOT": ["github"])"), std::nullopt, test::serversDocument(test::githubServer),
                  [](MCPConnectionsModel& model, const Roots& roots) { model.sync(roots); }, std::nullopt,
                  std::nullopt, std::nullopt, "Synced 1 repo"},
        ModelCase{"FailedRootKeepsItsOwnedNames", store(R"("github": {"isConnected": true})", R"("ROOT": ["github"])"),
                  std::nullopt, "[]", [](MCPConnectionsModel& model, const Roots& roots) { model.sync(roots); },
                  std::nullopt, std::nullopt, std::nullopt, "1 failed"}),
    [](const auto& row) { return row.param.name; });

struct SummaryCase {
    std::string name;
    std::size_t synced, conflicts, failed, connected;
    std::string text;
};

void PrintTo(const SummaryCase& row, std::ostream* out) {
    *out << row.name;
}

class SyncSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SyncSummary, CountsWhatTheSyncDid) {
    const SummaryCase& row = GetParam();
    MCPWorkspaceSync::Outcome outcome;
    outcome.syncedRoots.assign(row.synced, "/repo");
    outcome.conflicts.assign(row.conflicts, "/repo: github");
    outcome.failedRoots.assign(row.failed, "/broken");
    EXPECT_EQ(MCPConnectionsModel::summary(outcome, row.connected), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncSummary,
    ::testing::Values(SummaryCase{"OneRepo", 1, 0, 0, 1, "Synced 1 repo"},
                      SummaryCase{"ReposAndAConflict", 3, 1, 0, 2, "Synced 3 repos \u00B7 1 name conflict skipped"},
                      SummaryCase{"ConflictsAndAFailure", 0, 2, 1, 2, "2 name conflicts skipped \u00B7 1 failed"},
                      SummaryCase{"EveryPart", 2, 1, 3, 1, "Synced 2 repos \u00B7 1 name conflict skipped \u00B7 3 failed"},
                      SummaryCase{"NoRepositoryWhileConnected", 0, 0, 0, 1, "No workspace repositories to sync"},
                      SummaryCase{"NothingConnected", 0, 0, 0, 0, "Nothing connected yet"}),
    [](const auto& row) { return row.param.name; });

} // namespace
