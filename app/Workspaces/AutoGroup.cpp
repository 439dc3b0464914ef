#include "Workspaces/AutoGroup.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvra::AutoGroup {

namespace {

constexpr std::array<int, 5> palette{2, 3, 4, 5, 6};

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<Resolution> resolve(std::string_view path, std::string_view homePath) {
    while (path.size() >= 2 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty() || path == "/" || path == homePath)
        return std::nullopt;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return std::nullopt;
    return Resolution{std::string(name), auraColorIndex(path)};
}

int auraColorIndex(std::string_view text) {
    std::uint64_t hash = 5381;
    for (char c : text)
        hash = hash * 33 + static_cast<unsigned char>(c);
    return palette[hash % palette.size()];
}

std::string uniqueName(const std::string& base, const std::vector<std::string>& existing) {
    if (!contains(existing, base))
        return base;
    for (unsigned long n = 2;; ++n) {
        std::string candidate = base + " \xC2\xB7 " + std::to_string(n); // U+00B7 middle dot
        if (!contains(existing, candidate))
            return candidate;
    }
}

} // namespace kelvra::AutoGroup
