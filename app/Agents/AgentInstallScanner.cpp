#include "Agents/AgentInstallScanner.h"

#include "core/DataPaths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds cacheLifetime{60};

constexpr const char* fixedDirectories[] = {
    "/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin",
};

constexpr const char* homeSuffixes[] = {
    "/.local/bin",       "/.volta/bin", "/.bun/bin",         "/.deno/bin",      "/.asdf/shims",
    "/.local/share/mise/shims", "/.yarn/bin", "/.cargo/bin", "/go/bin",        "/.npm-global/bin",
    "/.kimi-code/bin",   "/.opencode/bin", "/.grok/bin",
};

} // namespace

bool AgentInstallScanner::isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> AgentInstallScanner::binarySearchPaths() {
    std::vector<std::string> paths;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (true) {
            const auto colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (!entry.empty())
                paths.emplace_back(entry);
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    paths.insert(paths.end(), std::begin(fixedDirectories), std::end(fixedDirectories));

    const std::string home = DataPaths::homeDirectory().string();
    for (const char* suffix : homeSuffixes)
        paths.push_back(home + suffix);

    const std::string nvmRoot = home + "/.nvm/versions/node";
    std::vector<std::string> versions;
    std::error_code ec;
    for (fs::directory_iterator it(nvmRoot, ec), end; !ec && it != end; it.increment(ec))
        versions.push_back(it->path().filename().string());
    // Plain text order, newest-looking first; good enough to prefer the latest install.
    std::sort(versions.begin(), versions.end(), std::greater<>());
    for (const std::string& version : versions)
        paths.push_back(nvmRoot + "/" + version + "/bin");

    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (std::string& path : paths) {
        if (seen.insert(path).second)
            unique.push_back(std::move(path));
    }
    return unique;
}

std::vector<CLIAgent> AgentInstallScanner::installedAgents() { return shared().scan(); }

AgentInstallScanner& AgentInstallScanner::shared() {
    static AgentInstallScanner scanner;
    return scanner;
}

AgentInstallScanner::AgentInstallScanner(Clock clock) : m_clock(std::move(clock)) {}

std::vector<CLIAgent> AgentInstallScanner::scan() {
    std::lock_guard guard(m_lock);
    const auto now = m_clock();
    if (m_cache && m_builtAt && now - *m_builtAt < cacheLifetime)
        return *m_cache;

    const std::vector<std::string> directories = binarySearchPaths();
    std::vector<CLIAgent> found;
    for (const CLIAgent agent : CLIAgent::launchRoster()) {
        const std::vector<std::string> probes = agent.probeBinaries();
        const bool installed = std::any_of(probes.begin(), probes.end(), [&](const std::string& probe) {
            return std::any_of(directories.begin(), directories.end(),
                               [&](const std::string& dir) { return isExecutableFile(dir + "/" + probe); });
        });
        if (installed)
            found.push_back(agent);
    }
    m_cache = found;
    m_builtAt = now;
    return found;
}

} // namespace kelvra
