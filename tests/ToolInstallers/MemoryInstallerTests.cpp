#include "ToolInstallers/MemoryInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QCoro/QCoroTask>

#include "FakeClaude.h"
#include "ParsedBack.h"
#include "ToolInstallers/ToolConfigFiles.h"
#include "support/FileMode.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
namespace fs = std::filesystem;
using MemoryCLI = MemoryMCPInstaller::CLI;
using ToolInstall::Outcome;

namespace {

// A golden file with the test home in place of @HOME@ (in JSON files with each "/" escaped).
std::string goldenWithHome(const std::string& name) {
    std::string text = test::readFile(fs::path(KELVRA_GOLDEN_DIR) / name);
    std::string home;
    for (const char c : test::testHome().string())
        home += name.ends_with(".json") && c == '/' ? std::string("\\/") : std::string(1, c);
    for (std::size_t at = text.find("@HOME@"); at != std::string::npos; at = text.find("@HOME@", at + home.size()))
        text.replace(at, 6, home);
    return text;
}

Outcome memoryRegistered(MemoryCLI cli) { return QCoro::waitFor(MemoryMCPInstaller::registerCLI(cli)); }
Outcome remote(const std::string& url, const std::string& token) {
    return QCoro::waitFor(MemoryMCPInstaller::testRemote(url, token));
}

class MemoryInstallerTest : public testing::Test {
protected:
    fs::path home = test::testHome();
    fs::path installed = home / ".kelvra-ide/bin/kelvra-memory-mcp";
};

TEST_F(MemoryInstallerTest, InstallsTheBuiltToolOnceAndKeepsAnIdenticalCopy) {
    EXPECT_FALSE(MemoryMCPInstaller::isBinaryInstalled());
    EXPECT_EQ(MemoryMCPInstaller::installBinary(), installed);
    EXPECT_TRUE(MemoryMCPInstaller::isBinaryInstalled());
    EXPECT_TRUE(test::readFile(installed) == test::readFile(KELVRA_MEMORY_TOOL));
    EXPECT_EQ(test::modeOf(installed), 0755u);
    fs::permissions(installed, fs::perms(0750));
    const auto stamp = fs::last_write_time(installed);
    MemoryMCPInstaller::installBinary();
    EXPECT_EQ(fs::last_write_time(installed), stamp);
    EXPECT_EQ(test::modeOf(installed), 0750u);
}

TEST_F(MemoryInstallerTest, RegisterNeedsTheInstalledTool) {
    for (const MemoryCLI cli : MemoryMCPInstaller::allCLIs())
        EXPECT_EQ(memoryRegistered(cli), Outcome::failure("Install the helper binary first."));
    EXPECT_FALSE(fs::exists(home / ".codex"));
    EXPECT_FALSE(fs::exists(home / ".factory"));
}

TEST_F(MemoryInstallerTest, RegistrationsPerCommandLine) {
    MemoryMCPInstaller::installBinary();
    test::putFile(home / ".codex/config.toml", goldenWithHome("memory-codex-before.toml"));
    EXPECT_EQ(memoryRegistered(MemoryCLI::codex), Outcome::success("Registered with Codex."));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml"), goldenWithHome("memory-codex-after.toml"));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml.kelvra-backup"), goldenWithHome("memory-codex-before.toml"));
    EXPECT_EQ(test::parsedBack(home / ".codex/config.toml", true).rfind("error", 0), std::string::npos);
    // Again: one table, at the end, the backup as it was.
    EXPECT_EQ(memoryRegistered(MemoryCLI::codex), Outcome::success("Registered with Codex."));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml"), goldenWithHome("memory-codex-after.toml"));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml.kelvra-backup"), goldenWithHome("memory-codex-before.toml"));

    EXPECT_EQ(memoryRegistered(MemoryCLI::openCode), Outcome::success("Registered with OpenCode."));
    EXPECT_EQ(test::readFile(home / ".config/opencode/opencode.json"), goldenWithHome("memory-opencode.json"));
    EXPECT_FALSE(fs::exists(home / ".config/opencode/opencode.json.kelvra-backup"));

    test::putFile(home / ".kimi-code/mcp.json", R"({"mcpServers": "none", "other": 1})");
    EXPECT_EQ(memoryRegistered(MemoryCLI::kimi), Outcome::success("Registered with Kimi."));
    EXPECT_EQ(test::readFile(home / ".kimi-code/mcp.json"), goldenWithHome("memory-kimi.json"));
    EXPECT_EQ(test::readFile(home / ".kimi-code/mcp.json.kelvra-backup"), R"({"mcpServers": "none", "other": 1})");
    EXPECT_EQ(memoryRegistered(MemoryCLI::droid), Outcome::success("Registered with Droid."));
    EXPECT_EQ(test::parsedBack(home / ".factory/mcp.json", false),
              R"({"mcpServers":{"kelvra-memory":{"args":["--sessions",")" + MemoryMCPInstaller::sessionsArgument() +
                  R"("],"command":")" + installed.string() + R"("}}})");
}

TEST_F(MemoryInstallerTest, FilesItCannotEditSafelyAreLeftAlone) {
    MemoryMCPInstaller::installBinary();
    const std::string handWritten = "[mcp_servers]\n\"kelvra-memory\" = { command = \"/mine\" }\n";
    test::putFile(home / ".codex/config.toml", handWritten);
    EXPECT_EQ(memoryRegistered(MemoryCLI::codex),
              Outcome::failure("config.toml already defines kelvra-memory by hand, so it was left alone."));
    EXPECT_EQ(test::readFile(home / ".codex/config.toml"), handWritten);
    test::putFile(home / ".config/opencode/opencode.json", "{ // mine\n}");
    EXPECT_EQ(memoryRegistered(MemoryCLI::openCode),
              Outcome::failure("opencode.json is not plain JSON, so it was left alone. Add the server by hand."));
    EXPECT_EQ(test::readFile(home / ".config/opencode/opencode.json"), "{ // mine\n}");
    EXPECT_FALSE(fs::exists(home / ".config/opencode/opencode.json.kelvra-backup"));
}

TEST_F(MemoryInstallerTest, ClaudeCodeGetsTheQuotedSessionsArgument) {
    test::FakeClaude claude;
    MemoryMCPInstaller::installBinary();
    EXPECT_EQ(memoryRegistered(MemoryCLI::claudeCode), Outcome::success("Registered with Claude Code (user scope)."));
    EXPECT_EQ(claude.recorded(), "mcp\nremove\n--scope\nuser\nkelvra-memory\n---\nmcp\nadd\n--scope\nuser\n--transport\n"
                                 "stdio\nkelvra-memory\n--\n" + installed.string() + "\n--sessions\n" +
                                     MemoryMCPInstaller::sessionsArgument() + "\n---\n");
    EXPECT_EQ(MemoryMCPInstaller::sessionsArgument(),
              home.string() + "/.kelvra-ide/memory/sessions:" + home.string() + "/.kelvra-ide-dev/memory/sessions");
    // The tail of the output is kept untrimmed.
    claude.setMode("stdout");
    EXPECT_EQ(memoryRegistered(MemoryCLI::claudeCode), Outcome::failure("claude mcp add failed: \n  only output  \n"));
}

TEST_F(MemoryInstallerTest, LocalHandshakeWithTheInstalledTool) {
    EXPECT_EQ(QCoro::waitFor(MemoryMCPInstaller::testInstalledServer()), Outcome::failure("Helper binary is not installed."));
    MemoryMCPInstaller::installBinary();
    EXPECT_EQ(QCoro::waitFor(MemoryMCPInstaller::testInstalledServer()),
              Outcome::success("Server responds — protocol handshake OK."));
    test::putFile(installed, "#!/bin/sh\ncat >/dev/null\n");
    fs::permissions(installed, fs::perms(0755));
    EXPECT_EQ(QCoro::waitFor(MemoryMCPInstaller::testInstalledServer()), Outcome::failure("Unexpected reply: "));
}

TEST_F(MemoryInstallerTest, RemoteHandshakeSendsTheRequestAndJudgesEveryAnswer) {
    EXPECT_EQ(MemoryMCPInstaller::handshakeRequest().size(), 160u);
    test::LoopbackHttpServer server;
    using Response = test::LoopbackHttpServer::Response;
    server.enqueue(Response::json({{"result", {{"serverInfo", {{"name", "kelvra-memory-remote"}}}}}}));
    EXPECT_EQ(remote(" \t" + server.baseURL() + "/mcp\t", "s3cret"), Outcome::success("Remote memory server is up."));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/mcp");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("accept"), "application/json, text/event-stream");
    EXPECT_EQ(request.header("authorization"), "Bearer s3cret");
    EXPECT_EQ(request.body, MemoryMCPInstaller::handshakeRequest());

    server.enqueue(Response::text("event: message\ndata: {\"name\":\"kelvra-memory-remote\"}\n\n", 200, "text/event-stream"));
    EXPECT_EQ(remote(server.baseURL(), ""), Outcome::success("Remote memory server is up."));
    EXPECT_EQ(server.requests().back().header("authorization").value_or("").rfind("Bearer", 0), 0u);
    server.enqueue(Response::json({{"serverInfo", {{"name", "something-else"}}}}));
    EXPECT_EQ(remote(server.baseURL(), "t"), Outcome::failure("Reachable, but that is not the Kelvra memory server."));
    server.enqueue(Response::text("no", 401));
    EXPECT_EQ(remote(server.baseURL(), "t"), Outcome::failure("Unauthorized — check the token."));
    server.enqueue(Response::text("missing", 404));
    EXPECT_EQ(remote(server.baseURL(), "t"), Outcome::failure("HTTP 404 from the endpoint."));
    EXPECT_EQ(server.requests().size(), 5u);
}

TEST_F(MemoryInstallerTest, RemoteAddressesThatAreRefused) {
    const Outcome example = Outcome::failure("Enter the endpoint URL, e.g. https://memory.example.com:8931/mcp");
    EXPECT_EQ(remote("ftp://memory.example.com/mcp", "t"), example);
    EXPECT_EQ(remote("not an address", "t"), example);
    EXPECT_EQ(remote("", "t"), example);
    // The token never travels in the clear to another computer.
    EXPECT_EQ(remote("http://10.1.2.3:8931/mcp", "t"),
              Outcome::failure("Use an https address for this endpoint: the token is sent over plain http only to this "
                               "computer."));
    EXPECT_EQ(remote("http://localhost:" + std::to_string(test::LoopbackHttpServer::closedPort()) + "/mcp", "t").text
                  .find("Use an https"),
              std::string::npos);
}

} // namespace
