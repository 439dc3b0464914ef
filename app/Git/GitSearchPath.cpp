#include "Git/GitSearchPath.h"

#include "Agents/AgentInstallScanner.h"

namespace kelvra::GitSearchPath {

const std::string& searchPath() {
    static const std::string joined = [] {
        std::string text;
        for (const auto& directory : AgentInstallScanner::binarySearchPaths()) {
            if (!text.empty())
                text += ':';
            text += directory;
        }
        return text;
    }();
    return joined;
}

} // namespace kelvra::GitSearchPath
