#include "Presets/PresetStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/StoreFile.h"

namespace kelvra {

namespace {

std::vector<SavedPreset> decodeDocument(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (!document.is_object() || JsonRead::integer(document, "version") != 1)
        throw DecodeError("Not a version 1 presets document");
    const Json& presets = JsonRead::required(document, "presets");
    if (!presets.is_array())
        throw DecodeError("\"presets\" is not an array");
    std::vector<SavedPreset> decoded;
    for (const Json& preset : presets)
        decoded.push_back(SavedPreset::fromJson(preset));
    return decoded;
}

} // namespace

PresetStore PresetStore::standard() {
    return PresetStore(DataPaths::configDirectory() / "presets.json");
}

std::vector<SavedPreset> PresetStore::load() const {
    auto presets = StoreFile::load<std::vector<SavedPreset>>(m_file, maxFileBytes, decodeDocument).value;
    if (!presets)
        return {};
    std::vector<SavedPreset> valid;
    std::copy_if(presets->begin(), presets->end(), std::back_inserter(valid),
                 [](const SavedPreset& preset) { return preset.isValid(); });
    return valid;
}

void PresetStore::save(const std::vector<SavedPreset>& presets) const {
    Json list = Json::array();
    for (std::size_t i = 0; i < std::min(presets.size(), maxSavedPresets); ++i)
        list.push_back(presets[i].toJson());
    try {
        StoreFile::save(m_file, Json{{"version", 1}, {"presets", std::move(list)}});
    } catch (const FileError&) {
        // Reported nowhere: the list in memory stays and the next save tries again.
    }
}

} // namespace kelvra
