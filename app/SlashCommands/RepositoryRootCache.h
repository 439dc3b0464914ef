#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace kelvra {

// The repository root of each working directory asked about, remembered (an absent root too)
// until cleared: the composer asks on every keystroke and the lookup walks the disk. The stores
// clear it after every scan, so a repository made meanwhile is found then.
class RepositoryRootCache final {
public:
    const std::optional<std::string>& rootOf(const std::string& workingDirectory);
    void clear() { m_roots.clear(); }

private:
    std::unordered_map<std::string, std::optional<std::string>> m_roots;
};

} // namespace kelvra
