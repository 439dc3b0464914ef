#include "Git/IndexCacheTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Git/GitText.h"

namespace kelvra {

namespace {

constexpr std::size_t kHeaderBytes = 12;   // "DIRC", version, number of entries
constexpr std::size_t kStatBytes = 40;     // times, device, inode, mode, owner, group, size
constexpr std::uint16_t kExtendedFlag = 0x4000;
constexpr std::uint16_t kNameLengthMask = 0x0FFF;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool sameHash(std::string_view raw, std::string_view hex) {
    constexpr std::string_view digits = "0123456789abcdef";
    if (hex.size() != raw.size() * 2)
        return false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (hex[2 * i] != digits[byte >> 4] || hex[2 * i + 1] != digits[byte & 0xF])
            return false;
    }
    return true;
}

// Where the entries end and the extensions begin; none when an entry runs past `end`.
std::optional<std::size_t> entriesEnd(std::string_view bytes, std::uint32_t version, std::uint32_t count,
                                      std::size_t hashBytes, std::size_t end) {
    std::size_t at = kHeaderBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t flagsAt = at + kStatBytes + hashBytes;
        if (flagsAt + 4 > end)
            return std::nullopt;
        const auto flags = static_cast<std::uint16_t>(bigEndian(bytes, flagsAt, 2));
        std::size_t nameAt = flagsAt + 2;
        if (flags & kExtendedFlag) {
            if (version < 3)
                return std::nullopt;
            nameAt += 2;
        }
        if (version == 4) {
            // How much of the previous name to keep (a variable-length number), then the rest of
            // the name up to its NUL.
            while (nameAt < end && (static_cast<unsigned char>(bytes[nameAt]) & 0x80))
                ++nameAt;
            const std::size_t nul = bytes.find('\0', nameAt + 1);
            if (nul == std::string_view::npos || nul >= end)
                return std::nullopt;
            at = nul + 1;
            continue;
        }
        std::size_t length = flags & kNameLengthMask;
        if (length == kNameLengthMask) {
            const std::size_t nul = bytes.find('\0', nameAt);
            if (nul == std::string_view::npos || nul >= end)
                return std::nullopt;
            length = nul - nameAt;
        }
        // The name is padded with one to eight NULs to a multiple of eight bytes.
        at += (nameAt - at + length + 8) & ~std::size_t(7);
        if (at > end)
            return std::nullopt;
    }
    return at;
}

// The root of a cached tree: "\0<entries> <subtrees>\n", then its id unless entries is -1.
bool rootNames(std::string_view tree, std::uint32_t count, std::string_view treeHex, std::size_t hashBytes) {
    if (tree.empty() || tree.front() != '\0')
        return false;
    const std::size_t lineEnd = tree.find('\n');
    const std::size_t space = tree.find(' ');
    if (lineEnd == std::string_view::npos || space == std::string_view::npos || space > lineEnd)
        return false;
    const auto entries = GitText::decimalInteger(tree.substr(1, space - 1));
    if (!entries || *entries != std::int64_t(count) || tree.size() < lineEnd + 1 + hashBytes)
        return false;
    return sameHash(tree.substr(lineEnd + 1, hashBytes), treeHex);
}

} // namespace

bool IndexCacheTree::holdsExactly(std::string_view indexBytes, std::string_view treeHex) {
    const std::size_t hashBytes = treeHex.size() / 2;
    if ((hashBytes != 20 && hashBytes != 32) || indexBytes.size() < kHeaderBytes + hashBytes ||
        indexBytes.substr(0, 4) != "DIRC")
        return false;
    const std::uint32_t version = bigEndian(indexBytes, 4, 4);
    const std::uint32_t count = bigEndian(indexBytes, 8, 4);
    if (version < 2 || version > 4)
        return false;
    // The file ends with a checksum of what comes before.
    const std::size_t end = indexBytes.size() - hashBytes;
    auto at = entriesEnd(indexBytes, version, count, hashBytes, end);
    if (!at)
        return false;

    bool holds = false;
    while (*at + 8 <= end) {
        const std::string_view signature = indexBytes.substr(*at, 4);
        const std::size_t size = bigEndian(indexBytes, *at + 4, 4);
        const std::size_t dataAt = *at + 8;
        if (size > end - dataAt)
            return false;
        // A split index keeps most entries in another file: its count is not the index's.
        if (signature == "link")
            return false;
        if (signature == "TREE")
            holds = rootNames(indexBytes.substr(dataAt, size), count, treeHex, hashBytes);
        *at = dataAt + size;
    }
    return holds && *at == end;
}

} // namespace kelvra
