#include "Crew/CrewStore.h"

#include <nlohmann/json.hpp>

#include "core/StoreFile.h"

namespace kelvra {

namespace {

Json document(const std::vector<CrewMember>& members) {
    Json list = Json::array();
    for (const CrewMember& member : members)
        list.push_back(member.toJson());
    return {{"version", CrewStore::kVersion}, {"members", std::move(list)}};
}

} // namespace

std::optional<std::vector<CrewMember>> CrewStore::load(Date now) const {
    auto result = StoreFile::load<std::vector<CrewMember>>(
        m_fileURL, kMaxFileBytes, [now](const std::string& bytes) { return decode(bytes, now); }, now);
    return std::move(result.value);
}

void CrewStore::save(const std::vector<CrewMember>& members) const {
    StoreFile::save(m_fileURL, document(members));
}

std::string CrewStore::encode(const std::vector<CrewMember>& members) {
    return encodeStoreJson(document(members));
}

std::vector<CrewMember> CrewStore::decode(const std::string& bytes, Date loadedAt) {
    const Json root = StoreFile::parse(bytes);
    if (const std::int64_t version = JsonRead::integer(root, "version"); version != kVersion)
        throw DecodeError("Unsupported crew roster version " + std::to_string(version) + ".");
    const Json& list = JsonRead::required(root, "members");
    if (!list.is_array())
        throw DecodeError("Expected an array for key \"members\".");
    std::vector<CrewMember> members;
    members.reserve(list.size());
    for (const Json& member : list)
        members.push_back(CrewMember::fromJson(member, loadedAt));
    return members;
}

} // namespace kelvra
