#include "Git/GitSearchPath.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

#include "core/DataPaths.h"

namespace kelvra::GitSearchPath {

std::vector<std::string> binarySearchPaths() {
    std::vector<std::string> candidates;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (true) {
            const auto colon = rest.find(':');
            const auto entry = rest.substr(0, colon);
            if (!entry.empty())
                candidates.emplace_back(entry);
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* fixed : {"/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin", "/usr/bin", "/bin",
                              "/usr/sbin", "/sbin"})
        candidates.emplace_back(fixed);
    const std::string home = DataPaths::homeDirectory().string();
    for (const char* suffix : {"/.local/bin", "/.volta/bin", "/.bun/bin", "/.deno/bin", "/.asdf/shims",
                               "/.local/share/mise/shims", "/.yarn/bin", "/.cargo/bin", "/go/bin",
                               "/.npm-global/bin", "/.kimi-code/bin", "/.opencode/bin", "/.grok/bin"})
        candidates.push_back(home + suffix);

    const std::string nvm = home + "/.nvm/versions/node";
    std::vector<std::string> versions;
    std::error_code error;
    for (std::filesystem::directory_iterator it(nvm, error), end; !error && it != end; it.increment(error))
        versions.push_back(it->path().filename().string());
    std::sort(versions.begin(), versions.end(), std::greater<>());
    for (const auto& version : versions)
        candidates.push_back(nvm + "/" + version + "/bin");

    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (auto& candidate : candidates)
        if (seen.insert(candidate).second)
            result.push_back(std::move(candidate));
    return result;
}

const std::string& searchPath() {
    static const std::string joined = [] {
        std::string text;
        for (const auto& directory : binarySearchPaths()) {
            if (!text.empty())
                text += ':';
            text += directory;
        }
        return text;
    }();
    return joined;
}

} // namespace kelvra::GitSearchPath
