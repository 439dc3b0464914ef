#include "memory-kit/MemoryPaths.h"

#include "core/Sha256.h"
#include "core/StandardizedPath.h"
#include "memory-kit/MemoryText.h"

#include <cstdio>

namespace kelvra::memory {

namespace fs = std::filesystem;

namespace {

bool isAsciiAlphanumeric(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view lastPathComponent(std::string_view standardized) {
    if (standardized.empty())
        return {};
    if (standardized == "/")
        return standardized;
    const auto slash = standardized.rfind('/');
    return slash == std::string_view::npos ? standardized : standardized.substr(slash + 1);
}

} // namespace

std::optional<std::string> MemoryPaths::slug(std::string_view text) {
    const std::string lower = MemoryText::lowercased(text);
    std::string result;
    bool previousDropped = true;
    std::size_t offset = 0;
    while (offset < lower.size() && result.size() < maxSlugLength) {
        const char32_t c = MemoryText::decodeScalar(lower, offset);
        if (c < 128 && isAsciiAlphanumeric(c)) {
            result.push_back(char(c));
            previousDropped = false;
        } else {
            if (!previousDropped)
                result.push_back('-');
            previousDropped = true;
        }
    }
    while (!result.empty() && result.back() == '-')
        result.pop_back();
    if (result.empty())
        return std::nullopt;
    return result;
}

bool MemoryPaths::isValidSlug(std::string_view text) {
    if (text.empty() || text.size() > maxSlugLength)
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return text.front() != '-' && text.back() != '-';
}

std::optional<fs::path> MemoryPaths::findRepoRoot(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = folder.is_absolute() ? folder : fs::absolute(folder, ec);
    if (ec)
        return std::nullopt;
    std::string current = standardizedPath(absolute.string());
    for (int examined = 0; examined < 64; ++examined) {
        const fs::path candidate = fs::path(current) / ".git";
        if (fs::exists(fs::symlink_status(candidate, ec)))
            return fs::path(current);
        const auto slash = current.rfind('/');
        const std::string parent = slash == 0 || slash == std::string::npos ? "/" : current.substr(0, slash);
        if (parent == current)
            return std::nullopt;
        current = parent;
    }
    return std::nullopt;
}

std::optional<fs::path> MemoryPaths::repoMemoryRoot(const fs::path& folder) {
    auto root = findRepoRoot(folder);
    if (!root)
        return std::nullopt;
    return *root / repoRelativeMemoryPath;
}

std::string MemoryPaths::repoKey(std::string_view repoRootPath) {
    const std::string standardized = standardizedPath(repoRootPath);
    const auto digest = Sha256::digest(standardized);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3]);
    const auto name = slug(lastPathComponent(standardized));
    return name.value_or("repo") + "-" + hex;
}

} // namespace kelvra::memory
