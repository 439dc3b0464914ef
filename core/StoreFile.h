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

// Reads a store file and decodes it with `decode` (bytes -> T, throwing on anything it cannot
// use: bad JSON, a missing key, a version it does not know). A file that exists but cannot be
// used (too large, unreadable, undecodable) is set aside so the next save cannot overwrite it.
template <class T, class Decode>
LoadResult<T> load(const std::filesystem::path& file, std::uint64_t maxBytes, Decode&& decode,
                   Date now = std::chrono::system_clock::now()) {
    LoadResult<T> result;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return result;
    if (auto bytes = DataPaths::readBounded(file, maxBytes)) {
        try {
            result.value = decode(*bytes);
            result.status = LoadStatus::loaded;
            return result;
        } catch (const std::exception&) {
            // fall through: the file is unusable
        }
    }
    result.status = LoadStatus::setAside;
    result.setAsidePath = DataPaths::setAside(file, now);
    return result;
}

// Parses bytes as JSON, turning a syntax error into DecodeError.
Json parse(const std::string& bytes);

// Encodes with the store writer and replaces the file atomically; throws FileError.
void save(const std::filesystem::path& file, const Json& document);

} // namespace kelvra::StoreFile
