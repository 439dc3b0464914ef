#pragma once

#include <string_view>

namespace kelvra {

// Reads the cached-tree extension of a git index file (versions 2 to 4) without running git.
// git keeps that extension valid for each folder whose entries have not changed since a tree
// was last written or read, so a valid root that covers every entry proves the index equals a
// tree at the cost of one file read, where git would load every entry first. Stateless.
class IndexCacheTree final {
public:
    IndexCacheTree() = delete;

    // Whether the index holds exactly the entries of `treeHex` (the tree's id in lower-case hex,
    // 40 or 64 digits): the root of the cached tree is valid, covers every entry and names that
    // tree. False whenever that cannot be told: no extension, an invalidated root, a split index,
    // another version or a malformed file.
    static bool holdsExactly(std::string_view indexBytes, std::string_view treeHex);
};

} // namespace kelvra
