#include "crew-kit/CrewSocketPaths.h"

#include <algorithm>

namespace kelvra::crew::CrewSocketPaths {

std::string socketPath(const std::filesystem::path& dataDirectory) {
    return (dataDirectory / socketFileName).string();
}

std::vector<std::string> candidates(const CrewEnvironment& environment, const std::filesystem::path& home) {
    std::vector<std::string> result;
    if (auto it = environment.find(socketEnvironmentKey); it != environment.end() && !it->second.empty())
        result.push_back(it->second);

    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == ".kelvra-ide" || name.starts_with(".kelvra-ide-"))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        std::string path = (home / name / socketFileName).string();
        std::error_code existsError;
        if (!std::filesystem::exists(path, existsError))
            continue;
        if (std::find(result.begin(), result.end(), path) == result.end())
            result.push_back(std::move(path));
    }
    return result;
}

} // namespace kelvra::crew::CrewSocketPaths
