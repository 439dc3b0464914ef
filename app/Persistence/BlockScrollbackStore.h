#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "Terminal/Block.h"

namespace kelvra {

// Keeps the finished command blocks of each terminal pane across restarts, one file
// "blocks-<pane id>.json" per pane. A plain value: the application model creates one at start-up
// and hands copies to background saves. Files never hold a running block, more than 100 blocks
// or more than maxFileBytes; the oldest blocks go first.
class BlockScrollbackStore final {
public:
    static constexpr std::size_t kMaxBlocks = 100;
    static constexpr std::int64_t kDefaultMaxFileBytes = 4 * 1024 * 1024;

    BlockScrollbackStore(std::filesystem::path directory, std::int64_t maxFileBytes = kDefaultMaxFileBytes);

    const std::filesystem::path& directory() const { return m_directory; }
    std::int64_t maxFileBytes() const { return m_maxFileBytes; }
    std::filesystem::path fileFor(const Uuid& paneID) const;

    // The pane's restorable blocks, oldest first, marked restored. A file that cannot be used
    // (corrupt, another version, over the cap) is set aside and reads as empty.
    std::vector<Block> load(const Uuid& paneID) const;
    // Replaces the pane's file with its finished blocks, or deletes it when none remain. A single
    // block too large for the cap leaves an earlier file as it was. Failures are silent.
    void save(const Uuid& paneID, const std::vector<Block>& blocks) const;
    void remove(const Uuid& paneID) const;
    // Deletes the files of panes not in `keeping`; leaves files whose name holds no pane id.
    void pruneOrphans(const std::set<Uuid>& keeping) const;

    // The encoded file for the given blocks after filtering and shrinking, or none when even
    // one block does not fit (or there is nothing to keep).
    std::optional<std::string> encodedFile(const std::vector<Block>& blocks) const;

private:
    std::filesystem::path m_directory;
    std::int64_t m_maxFileBytes;
};

} // namespace kelvra
