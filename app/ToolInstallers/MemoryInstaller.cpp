#include "ToolInstallers/MemoryInstaller.h"

#include <variant>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include "Automations/AutomationScheduler.h"
#include "ToolInstallers/ToolConfigFiles.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra {

namespace fs = std::filesystem;
using ToolInstall::Outcome;

namespace {

constexpr const char* kExampleAddress = "https://memory.example.com:8931/mcp";

// Edits one configuration file; the failure's text, or none.
std::optional<std::string> editMemoryEntry(MemoryMCPInstaller::CLI cli, const std::string& program) {
    using CLI = MemoryMCPInstaller::CLI;
    const std::string server = MemoryMCPInstaller::serverKey;
    const std::vector<std::string> arguments{"--sessions", MemoryMCPInstaller::sessionsArgument()};
    try {
        if (cli == CLI::codex) {
            ToolConfig::rewriteTomlConfig(MemoryMCPInstaller::configFile(cli), server, [&](std::string text) {
                return ToolConfig::tomlRegistering(text, server, program, arguments);
            });
        } else {
            const ToolConfig::JsonShape shape =
                cli == CLI::openCode ? ToolConfig::JsonShape::openCode : ToolConfig::JsonShape::mcpServers;
            const ToolConfig::Json seed =
                cli == CLI::openCode ? ToolConfig::Json{{"$schema", ToolConfig::openCodeSchema}} : ToolConfig::Json::object();
            ToolConfig::rewriteJson(
                MemoryMCPInstaller::configFile(cli), seed,
                [&](ToolConfig::Json root) {
                    return ToolConfig::jsonRegistering(std::move(root), shape, server,
                                                       ToolConfig::jsonEntry(shape, program, arguments));
                },
                ToolConfig::Slashes::escaped);
        }
    } catch (const std::exception& error) {
        return ToolConfig::describe(error);
    }
    return std::nullopt;
}

// The bearer token may travel in the clear only to this computer.
bool isLoopbackHost(const QUrl& url) {
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

const std::vector<MemoryMCPInstaller::CLI>& MemoryMCPInstaller::allCLIs() {
    static const std::vector<CLI> all{CLI::claudeCode, CLI::codex, CLI::openCode, CLI::kimi, CLI::droid};
    return all;
}

std::string MemoryMCPInstaller::rawValue(CLI cli) {
    switch (cli) {
    case CLI::claudeCode: return "claudeCode";
    case CLI::codex: return "codex";
    case CLI::openCode: return "openCode";
    case CLI::kimi: return "kimi";
    case CLI::droid: return "droid";
    }
    return {};
}

std::string MemoryMCPInstaller::displayName(CLI cli) {
    switch (cli) {
    case CLI::claudeCode: return "Claude Code";
    case CLI::codex: return "Codex";
    case CLI::openCode: return "OpenCode";
    case CLI::kimi: return "Kimi";
    case CLI::droid: return "Droid";
    }
    return {};
}

fs::path MemoryMCPInstaller::presenceMarker(CLI cli) {
    return ToolInstall::presenceMarker(static_cast<ToolInstall::AgentCLI>(cli), DataPaths::homeDirectory());
}

fs::path MemoryMCPInstaller::configFile(CLI cli) {
    return ToolInstall::configFile(static_cast<ToolInstall::AgentCLI>(cli), DataPaths::homeDirectory());
}

const std::string& MemoryMCPInstaller::handshakeRequest() {
    static const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
        R"("capabilities":{},"clientInfo":{"name":"kelvra-settings","version":"1"}}})";
    return request;
}

fs::path MemoryMCPInstaller::installedPath() { return ToolInstall::installedPath("kelvra-memory-mcp"); }

std::string MemoryMCPInstaller::sessionsArgument() {
    const std::string home = DataPaths::homeDirectory().string();
    return home + "/.kelvra-ide/memory/sessions:" + home + "/.kelvra-ide-dev/memory/sessions";
}

std::optional<fs::path> MemoryMCPInstaller::bundledBinaryURL() {
    return ToolInstall::bundledProgram(KELVRA_MEMORY_TOOL_BUILD_PATH, "kelvra-memory-mcp");
}

bool MemoryMCPInstaller::isBinaryInstalled() { return ToolInstall::isExecutableFile(installedPath()); }

fs::path MemoryMCPInstaller::installBinary() {
    const std::optional<fs::path> bundled = bundledBinaryURL();
    if (!bundled)
        throw std::runtime_error("The memory helper is missing from this build — reinstall with scripts/install_apps.");
    ToolInstall::installProgram(*bundled, installedPath());
    return installedPath();
}

QCoro::Task<Outcome> MemoryMCPInstaller::registerCLI(CLI cli) {
    if (!isBinaryInstalled())
        co_return Outcome::failure(std::string("Install the helper binary first."));
    const std::string program = installedPath().string();
    if (cli == CLI::claudeCode) {
        std::vector<std::string> words{program, std::string("--sessions"), sessionsArgument()};
        std::string line = ToolInstall::claudeRegistrationCommand(serverKey, words);
        const ToolInstall::ShellResult result =
            co_await ToolInstall::runLoginShell(std::move(line), ToolInstall::TailTrim::untrimmed);
        co_return result.succeeded ? Outcome::success(std::string("Registered with Claude Code (user scope)."))
                                   : Outcome::failure("claude mcp add failed: " + result.failure);
    }
    // Awaiting a named future: the compiler mishandles temporaries inside a co_await expression.
    QFuture<std::optional<std::string>> editing =
        QtConcurrent::run([cli, program] { return editMemoryEntry(cli, program); });
    const std::optional<std::string> failure = co_await editing;
    co_return failure ? Outcome::failure(*failure) : Outcome::success("Registered with " + displayName(cli) + ".");
}

QCoro::Task<Outcome> MemoryMCPInstaller::testInstalledServer() {
    if (!isBinaryInstalled())
        co_return Outcome::failure(std::string("Helper binary is not installed."));
    AutomationScheduler::ProcessRequest request;
    request.executable = installedPath().string();
    request.timeout = std::chrono::seconds(10);
    request.stdinText = handshakeRequest() + "\n";
    const AutomationScheduler::ProcessResult result = co_await AutomationScheduler::runProcess(std::move(request));
    if (const auto* failure = std::get_if<AutomationScheduler::LaunchFailure>(&result))
        co_return Outcome::failure(failure->description);
    const std::string& output = std::get<AutomationScheduler::ProcessOutput>(result).stdout;
    if (output.find("\"kelvra-memory\"") != std::string::npos)
        co_return Outcome::success(std::string("Server responds — protocol handshake OK."));
    const QString first = QString::fromStdString(output).left(200);
    co_return Outcome::failure("Unexpected reply: " + first.toStdString());
}

QCoro::Task<Outcome> MemoryMCPInstaller::testRemote(std::string urlString, std::string token) {
    const QUrl url(QString::fromStdString(std::string(TextTrim::spacesAndTabs(urlString))), QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().startsWith("http") || url.host().isEmpty())
        co_return Outcome::failure(std::string("Enter the endpoint URL, e.g. ") + kExampleAddress);
    if (url.scheme() != "https" && !token.empty() && !isLoopbackHost(url))
        co_return Outcome::failure(std::string(
            "Use an https address for this endpoint: the token is sent over plain http only to this computer."));

    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Accept", "application/json, text/event-stream");
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
    QNetworkAccessManager manager;
    QNetworkReply* sent = manager.post(request, QByteArray::fromStdString(handshakeRequest()));
    co_await sent;
    const std::unique_ptr<QNetworkReply> reply(sent);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            co_return Outcome::failure(reply->errorString().toStdString());
        co_return Outcome::failure(std::string("No HTTP response."));
    }
    const int code = status.toInt();
    if (code == 200) {
        const QByteArray body = reply->readAll();
        const std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
        if (isValidUtf8(text) && text.find("kelvra-memory-remote") != std::string_view::npos)
            co_return Outcome::success(std::string("Remote memory server is up."));
        co_return Outcome::failure(std::string("Reachable, but that is not the Kelvra memory server."));
    }
    if (code == 401)
        co_return Outcome::failure(std::string("Unauthorized — check the token."));
    co_return Outcome::failure("HTTP " + std::to_string(code) + " from the endpoint.");
}

} // namespace kelvra
