#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Crew/CrewMember.h"

namespace kelvra {

// The roster file crew.json: {"version": 1, "members": [...]}, every seat of every workspace in
// the crew model's order. The application model creates it over the file in the data directory
// and hands it to the crew model, which loads once and saves after every change. No file access
// happens on creation.
class CrewStore final {
public:
    static constexpr std::int64_t kVersion = 1;
    static constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

    explicit CrewStore(std::filesystem::path fileURL) : m_fileURL(std::move(fileURL)) {}

    const std::filesystem::path& fileURL() const { return m_fileURL; }

    // The members of the file; none when it is missing or cannot be used (larger than 1 MiB, not
    // JSON, another version, a member with a bad required field). A file that exists but cannot
    // be used is first set aside as "crew.json.unreadable-<unix seconds>", so the next save never
    // overwrites it. Members without a join date joined at `now`.
    std::optional<std::vector<CrewMember>> load(Date now = std::chrono::system_clock::now()) const;
    // Replaces the file atomically (mode 0600) with a version-1 document of the members. Throws
    // FileError; the previous file is then untouched.
    void save(const std::vector<CrewMember>& members) const;

    // The document's bytes in the store format.
    static std::string encode(const std::vector<CrewMember>& members);
    // Throws DecodeError for anything load refuses.
    static std::vector<CrewMember> decode(const std::string& bytes, Date loadedAt);

private:
    std::filesystem::path m_fileURL;
};

} // namespace kelvra
