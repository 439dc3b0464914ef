#include "ToolInstallers/ToolInstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <variant>

#include <QCoreApplication>

#include "Automations/AutomationScheduler.h"
#include "Git/WorktreeNames.h"
#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/SecureRandom.h"
#include "core/TextTrim.h"
#include "core/WriteFully.h"

namespace kelvra::ToolInstall {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readAll(const fs::path& file) {
    return DataPaths::readBounded(file, 1ull << 31);
}

} // namespace

fs::path presenceMarker(AgentCLI cli, const fs::path& home) {
    switch (cli) {
    case AgentCLI::claudeCode: return home / ".claude.json";
    case AgentCLI::codex: return home / ".codex";
    case AgentCLI::gemini: return home / ".gemini";
    case AgentCLI::openCode: return home / ".config/opencode";
    case AgentCLI::kimi: return home / ".kimi-code";
    case AgentCLI::droid: return home / ".factory";
    }
    return {};
}

fs::path configFile(AgentCLI cli, const fs::path& home) {
    switch (cli) {
    case AgentCLI::claudeCode: return home / ".claude.json";
    case AgentCLI::codex: return home / ".codex/config.toml";
    case AgentCLI::gemini: return home / ".gemini/settings.json";
    case AgentCLI::openCode: return home / ".config/opencode/opencode.json";
    case AgentCLI::kimi: return home / ".kimi-code/mcp.json";
    case AgentCLI::droid: return home / ".factory/mcp.json";
    }
    return {};
}

fs::path installedPath(const std::string& name) {
    return DataPaths::homeDirectory() / ".kelvra-ide" / "bin" / name;
}

bool isExecutableFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::optional<fs::path> bundledProgram(const fs::path& buildTreeCopy, const std::string& name) {
    std::vector<fs::path> candidates;
    if (QCoreApplication::instance())
        candidates.push_back(fs::path(QCoreApplication::applicationDirPath().toStdString()) / name);
    candidates.push_back(buildTreeCopy);
    for (const fs::path& candidate : candidates) {
        if (!candidate.empty() && isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool installProgram(const fs::path& from, const fs::path& to) {
    const fs::path folder = to.parent_path();
    std::error_code ec;
    // Folders made for the program get 0755, whatever the umask.
    std::vector<fs::path> toMake;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path())
        toMake.insert(toMake.begin(), p);
    for (const fs::path& p : toMake) {
        if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST)
            throw FileError("create", p, errno);
        ::chmod(p.c_str(), 0755);
    }
    const std::optional<std::string> bytes = readAll(from);
    if (!bytes)
        throw FileError("read", from, EIO);
    if (const std::optional<std::string> installed = readAll(to); installed && *installed == *bytes)
        return false;
    // Written aside and renamed over the old copy: an agent starting the tool meanwhile finds the
    // old or the new program whole, and a failed copy leaves the old one.
    const fs::path aside = folder / ("." + to.filename().string() + "." + SecureRandom::hex(8) + ".tmp");
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd < 0)
        throw FileError("create", aside, errno);
    int writeError = writeFully(fd, *bytes);
    if (writeError == 0 && (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0))
        writeError = errno;
    ::close(fd);
    if (writeError != 0) {
        ::unlink(aside.c_str());
        throw FileError("write", to, writeError);
    }
    if (::rename(aside.c_str(), to.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(aside.c_str());
        throw FileError("replace", to, renameError);
    }
    return true;
}

std::string lastCharacters(const std::string& text, std::size_t count) {
    std::size_t start = text.size();
    for (std::size_t taken = 0; start > 0 && taken < count; ++taken) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
    }
    return text.substr(start);
}

QCoro::Task<ShellResult> runLoginShell(std::string commandLine, TailTrim trim, std::chrono::duration<double> timeout) {
    AutomationScheduler::ProcessRequest request;
    request.executable = "/bin/zsh";
    request.arguments = {"-lc", std::move(commandLine)};
    request.timeout = timeout;
    const AutomationScheduler::ProcessResult result = co_await AutomationScheduler::runProcess(std::move(request));
    if (const auto* failure = std::get_if<AutomationScheduler::LaunchFailure>(&result))
        co_return ShellResult{false, failure->description};
    const auto& output = std::get<AutomationScheduler::ProcessOutput>(result);
    if (output.exitCode == 0 && !output.timedOut)
        co_return ShellResult{true, {}};
    auto pick = [trim](const std::string& text) {
        return trim == TailTrim::trimmed ? std::string(TextTrim::whitespaceAndNewlines(text)) : text;
    };
    std::string text = pick(output.stderr);
    if (text.empty())
        text = pick(output.stdout);
    co_return ShellResult{false, lastCharacters(text, 300)};
}

std::string claudeRegistrationCommand(const std::string& server, const std::vector<std::string>& commandWords) {
    std::string line = "claude mcp remove --scope user " + server + " >/dev/null 2>&1; " +
                       "claude mcp add --scope user --transport stdio " + server + " --";
    for (const std::string& word : commandWords)
        line += " " + WorktreeNames::shellQuote(word);
    return line;
}

} // namespace kelvra::ToolInstall
