#pragma once

#include <filesystem>
#include <vector>

#include "Presets/SavedPreset.h"

namespace kelvra {

// The saved presets in presets.json of the data directory, read and written as one list. The
// application model creates one at start-up, loads it once and hands it the whole list after
// every change. Main thread.
class PresetStore final {
public:
    static constexpr std::uint64_t maxFileBytes = 1'048'576;
    static constexpr std::size_t maxSavedPresets = 50;

    explicit PresetStore(std::filesystem::path file) : m_file(std::move(file)) {}
    // presets.json in the data directory.
    static PresetStore standard();

    const std::filesystem::path& fileURL() const { return m_file; }

    // The valid presets in file order, however many. Never fails: a missing file gives none, and
    // one that cannot be used (too large, unreadable, not a version 1 document, a preset that does
    // not decode) gives none and is set aside, so the next save cannot overwrite it.
    std::vector<SavedPreset> load() const;
    // Writes the first 50 presets atomically; failures are dropped (the caller's list stays).
    void save(const std::vector<SavedPreset>& presets) const;

private:
    std::filesystem::path m_file;
};

} // namespace kelvra
