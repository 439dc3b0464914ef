#include "MCP/MCPConnectionsModel.h"

#include <nlohmann/json.hpp>

#include "ConfigFiles.h"
#include "ConnectionsFixture.h"
#include "Security/KeyringSecretStore.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/ShellIntegration.h"
#include "support/PrivateKeyring.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

const char* const olderFile =
    R"({"version": 1, "connections": {"context7": {"isConnected": true, "apiKey": "ctx7sk-older"}},
        "managedServersByRoot": {}})";

struct OlderKeyCase {
    std::string name;
    bool storeRefuses;
};

void PrintTo(const OlderKeyCase& row, std::ostream* out) {
    *out << row.name;
}

class KeyOfAnOlderFile : public test::ConnectionsFixture, public ::testing::WithParamInterface<OlderKeyCase> {};

TEST_P(KeyOfAnOlderFile, MovesIntoTheSecretStoreAndIsNeverLost) {
    m_data.write(storeFile().filename(), olderFile);
    // A secrets file below a regular file can never be written.
    const fs::path secrets =
        GetParam().storeRefuses ? m_data.write("blocker", "") / "secrets.json" : secretsFile();

    const auto model = open(std::make_unique<FileSecretStore>(secrets));

    EXPECT_TRUE(model->hasKey("context7"));
    EXPECT_EQ(childVariable(), "ctx7sk-older");
    if (GetParam().storeRefuses) {
        EXPECT_EQ(test::readFile(storeFile()), olderFile);
    } else {
        EXPECT_EQ(storedKey(), "ctx7sk-older");
        EXPECT_EQ(test::jsonOf(storeFile()).at("connections"),
                  nlohmann::json::parse(R"({"context7": {"isConnected": true}})"));
        EXPECT_TRUE(open()->hasKey("context7"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyOfAnOlderFile,
                         ::testing::Values(OlderKeyCase{"SecretStoreTakesIt", false},
                                           OlderKeyCase{"SecretStoreRefusesIt", true}),
                         [](const auto& row) { return row.param.name; });

class KeysInTheKeyring : public test::ConnectionsFixture {};

TEST_F(KeysInTheKeyring, OlderKeyAndNewKeysReachTheKeyring) {
    if (!test::PrivateKeyring::enter())
        return;
    const std::string entry = "/" + std::string(test::context7Variable);
    m_data.write(storeFile().filename(), olderFile);

    const auto model = open(std::make_unique<KeyringSecretStore>());
    EXPECT_EQ(test::PrivateKeyring::lookup(entry), "ctx7sk-older");
    EXPECT_EQ(test::readFile(storeFile()).find("apiKey"), std::string::npos);

    // Saved after the call returns, in call order: the last key wins.
    model->setAPIKey("context7", "ctx7sk-first", {});
    model->setAPIKey("context7", "ctx7sk-second", {});
    EXPECT_TRUE(test::waitUntil([&] { return test::PrivateKeyring::lookup(entry) == "ctx7sk-second"; }));
    EXPECT_TRUE(open(std::make_unique<KeyringSecretStore>())->hasKey("context7"));
}

// The environment a pane's shell sees, as `env` prints it.
std::string paneEnvironment() {
    const auto spec = ShellIntegration::launchSpec(std::string("/bin/bash"), {});
    PseudoTerminal pty;
    std::string output;
    bool exited = false;
    pty.onData = [&](const QByteArray& chunk) { output += chunk.toStdString(); };
    pty.onExit = [&](int) { exited = true; };
    pty.start(spec.executable, spec.arguments, spec.environment, std::nullopt, 200, 40);
    pty.write(std::string_view("env; exit\n"));
    EXPECT_TRUE(test::waitUntil([&] { return exited; }));
    return output;
}

class KeysInPanes : public test::ConnectionsFixture {};

TEST_F(KeysInPanes, APaneStartedAfterAKeyChangeSeesIt) {
    // A value inherited from the login that started the application is replaced, then hidden.
    const test::ScopedEnv inherited(test::context7Variable, "from-login");
    const auto model = open();

    model->setAPIKey("context7", "ctx7sk-pane", {});
    EXPECT_NE(paneEnvironment().find("KELVRA_MCP_CONTEXT7_KEY=ctx7sk-pane\r\n"), std::string::npos);

    model->setAPIKey("context7", std::nullopt, {});
    EXPECT_EQ(paneEnvironment().find("KELVRA_MCP_CONTEXT7_KEY="), std::string::npos);
}

} // namespace
