#include "SlashCommands/OwnershipManifest.h"

#include "core/StoreFile.h"
#include "core/StoreJson.h"

#include <nlohmann/json.hpp>

namespace kelvra {

namespace {

constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;

OwnershipManifest decode(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (!document.is_object())
        throw DecodeError("The manifest is not an object.");
    OwnershipManifest manifest;
    manifest.version = int(JsonRead::integer(document, "version"));
    if (manifest.version != OwnershipManifest::currentVersion)
        throw DecodeError("Unknown manifest version " + std::to_string(manifest.version) + ".");
    const Json& files = JsonRead::required(document, "files");
    if (!files.is_object())
        throw DecodeError("\"files\" is not an object.");
    for (const auto& [path, hash] : files.items()) {
        if (!hash.is_string())
            throw DecodeError("The hash of " + path + " is not a string.");
        manifest.files.emplace(path, hash.get<std::string>());
    }
    return manifest;
}

Json document(const OwnershipManifest& manifest) {
    Json files = Json::object();
    for (const auto& [path, hash] : manifest.files)
        files[path] = hash;
    return Json{{"files", files}, {"version", manifest.version}};
}

} // namespace

OwnershipManifest OwnershipManifest::load(const std::filesystem::path& file) {
    auto result = StoreFile::load<OwnershipManifest>(file, kMaxManifestBytes, decode);
    return result.value.value_or(OwnershipManifest{});
}

std::string OwnershipManifest::encoded() const {
    return encodeStoreJson(document(*this));
}

void OwnershipManifest::save(const std::filesystem::path& file) const {
    StoreFile::save(file, document(*this));
}

} // namespace kelvra
