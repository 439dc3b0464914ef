#include "core/StoreFile.h"

#include <nlohmann/json.hpp>

namespace kelvra::StoreFile {

Json parse(const std::string& bytes) {
    try {
        return Json::parse(bytes);
    } catch (const Json::parse_error& error) {
        throw DecodeError(std::string("The data isn't valid JSON: ") + error.what());
    }
}

void save(const std::filesystem::path& file, const Json& document) {
    DataPaths::writeAtomically(encodeStoreJson(document), file);
}

} // namespace kelvra::StoreFile
