#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Checkpoints/CheckpointRepoIndex.h"
#include "core/StoreFile.h"

namespace kelvra {

// The index files "<store directory>/<repository key>.json". Stateless; the engine and its
// start-up sweep go through it.
class CheckpointIndexFile final {
public:
    CheckpointIndexFile() = delete;

    static constexpr std::uint64_t kMaxBytes = 1048576;

    static std::filesystem::path path(const std::filesystem::path& storeDirectory, const std::string& repoKey);

    // The decoded file. One that exists but cannot be used (larger than kMaxBytes, unreadable,
    // undecodable) is set aside, so that no later save replaces what it may still hold.
    static StoreFile::LoadResult<CheckpointRepoIndex> load(const std::filesystem::path& file);

    // The decoded file, or none; never moves or changes the file.
    static std::optional<CheckpointRepoIndex> peek(const std::filesystem::path& file);

    // Creates the store directory when missing and replaces the file atomically. Returns false
    // when that failed; the caller's copy in memory stays authoritative.
    static bool save(const std::filesystem::path& storeDirectory, const std::string& repoKey,
                     const CheckpointRepoIndex& index);
};

} // namespace kelvra
