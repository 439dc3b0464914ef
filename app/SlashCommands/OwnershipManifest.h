#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kelvra {

// Which files this application wrote into other programs' folders, each with the content hash of
// what it wrote: a file is ours to rewrite or delete only while it still has that hash. The value
// of the slash-command export manifest and of the skill install manifest.
struct OwnershipManifest {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    std::map<std::string, std::string> files; // absolute path -> content hash

    bool operator==(const OwnershipManifest&) const = default;

    // The manifest in the file, or the empty one. A file that is unusable (too large, unreadable,
    // not JSON, a key missing, another version) is set aside, so a later save cannot erase the
    // ownership records of a damaged or newer file.
    static OwnershipManifest load(const std::filesystem::path& file);
    // The store form: {"files": {...}, "version": 1}.
    std::string encoded() const;
    // Writes the store form atomically (0600); throws FileError.
    void save(const std::filesystem::path& file) const;
};

} // namespace kelvra
