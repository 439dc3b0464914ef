#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/DataPaths.h"
#include "core/StoreJson.h"

namespace kelvra::StoreFile {

// What became of a store file on load.
enum class LoadStatus { missing, loaded, setAside };

template <class T>
struct LoadResult {
    LoadStatus status = LoadStatus::missing;
    std::optional<T> value;
    std::optional<std::filesystem::path> setAsidePath; // where an unreadable file went
};

// The decoded file, or none when it cannot be read (too large, unreadable) or `decode` throws.
template <class T, class Decode>
std::optional<T> decodeIfUsable(const std::filesystem::path& file, std::uint64_t maxBytes, Decode&& decode) {
    if (auto bytes = DataPaths::readBounded(file, maxBytes)) {
        try {
            return decode(*bytes);
        } catch (const std::exception&) {
            // the file is unusable
        }
    }
    return std::nullopt;
}

inline bool entryExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

// Reads a store file and decodes it with `decode` (bytes -> T, throwing on anything it cannot
// use: bad JSON, a missing key, a version it does not know). A file that exists but cannot be
// used (too large, unreadable, undecodable) is set aside so the next save cannot overwrite it.
template <class T, class Decode>
LoadResult<T> load(const std::filesystem::path& file, std::uint64_t maxBytes, Decode&& decode,
                   Date now = std::chrono::system_clock::now()) {
    LoadResult<T> result;
    if (!entryExists(file))
        return result;
    if ((result.value = decodeIfUsable<T>(file, maxBytes, decode))) {
        result.status = LoadStatus::loaded;
        return result;
    }
    result.status = LoadStatus::setAside;
    result.setAsidePath = DataPaths::setAside(file, now);
    return result;
}

// Before a save over `file`: a file there that load would refuse (load may have failed to move
// it, or it appeared since) is set aside under a free name, so a save never replaces a file it
// cannot use. Throws FileError when it cannot be moved; the file then stays.
template <class T, class Decode>
void setAsideIfUnusable(const std::filesystem::path& file, std::uint64_t maxBytes, Decode&& decode, Date now) {
    if (entryExists(file) && !decodeIfUsable<T>(file, maxBytes, decode))
        DataPaths::setAsideUnderFreeName(file, now);
}

// Parses bytes as JSON, turning a syntax error into DecodeError.
Json parse(const std::string& bytes);

// Encodes with the store writer and replaces the file atomically; throws FileError.
void save(const std::filesystem::path& file, const Json& document);

} // namespace kelvra::StoreFile
