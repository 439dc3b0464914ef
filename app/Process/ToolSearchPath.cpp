#include "Process/ToolSearchPath.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "core/DataPaths.h"

namespace kelvra::ToolSearchPath {

namespace fs = std::filesystem;

namespace {

constexpr const char* fixedDirectories[] = {
    "/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin",
};

constexpr const char* homeSuffixes[] = {
    "/.local/bin",       "/.volta/bin", "/.bun/bin",         "/.deno/bin",      "/.asdf/shims",
    "/.local/share/mise/shims", "/.yarn/bin", "/.cargo/bin", "/go/bin",        "/.npm-global/bin",
    "/.kimi-code/bin",   "/.opencode/bin", "/.grok/bin",
};

} // namespace

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> directories() {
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

std::optional<std::string> find(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    for (const auto& directory : directories()) {
        std::string candidate = directory + "/";
        candidate += name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

const std::string& pathVariable() {
    static const std::string joined = [] {
        std::string text;
        for (const auto& directory : directories()) {
            if (!text.empty())
                text += ':';
            text += directory;
        }
        return text;
    }();
    return joined;
}

} // namespace kelvra::ToolSearchPath
