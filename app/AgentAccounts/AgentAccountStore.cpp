#include "AgentAccounts/AgentAccountStore.h"

#include <nlohmann/json.hpp>

#include "core/FileError.h"

namespace kelvra {

namespace {

Json accountJson(const AgentAccount& account) {
    return {{"id", account.id.toString()},
            {"kind", std::string(rawValue(account.kind))},
            {"name", account.name},
            {"directory", account.directory},
            {"createdAt", IsoDate::format(account.createdAt)}};
}

AgentAccount accountFromJson(const Json& object) {
    const std::string kindText = JsonRead::string(object, "kind");
    const auto kind = agentAccountKindFromRawValue(kindText);
    if (!kind)
        throw DecodeError("Unknown agent account kind \"" + kindText + "\".");
    return {JsonRead::uuid(object, "id"), *kind, JsonRead::string(object, "name"),
            JsonRead::string(object, "directory"), JsonRead::date(object, "createdAt")};
}

} // namespace

AgentAccountStore AgentAccountStore::standard() {
    return AgentAccountStore(DataPaths::configDirectory() / "agent_accounts.json");
}

AgentAccountStore::LoadResult AgentAccountStore::load(Date now) const {
    return StoreFile::load<AgentAccountsState>(m_fileURL, kMaxFileBytes, decode, now);
}

void AgentAccountStore::save(const AgentAccountsState& state, Date now) const {
    const std::string bytes = encode(state);
    std::error_code error;
    std::filesystem::create_directories(m_fileURL.parent_path(), error);
    if (error)
        throw FileError("create the folder of", m_fileURL, error.value());
    StoreFile::setAsideIfUnusable<AgentAccountsState>(m_fileURL, kMaxFileBytes, decode, now);
    DataPaths::writeAtomically(bytes, m_fileURL);
}

std::string AgentAccountStore::encode(const AgentAccountsState& state) {
    Json accounts = Json::array();
    for (const AgentAccount& account : state.accounts)
        accounts.push_back(accountJson(account));
    Json defaults = Json::object();
    for (const auto& [kind, id] : state.defaults)
        defaults[kind] = id.toString();
    return encodeStoreJson({{"version", state.version}, {"accounts", accounts}, {"defaults", defaults}});
}

AgentAccountsState AgentAccountStore::decode(const std::string& bytes) {
    const Json root = StoreFile::parse(bytes);
    AgentAccountsState state;
    state.version = JsonRead::int32(root, "version");
    if (state.version != kVersion)
        throw DecodeError("Unsupported agent accounts version " + std::to_string(state.version) + ".");
    const Json& accounts = JsonRead::required(root, "accounts");
    if (!accounts.is_array())
        throw DecodeError("Expected an array for key \"accounts\".");
    for (const Json& account : accounts)
        state.accounts.push_back(accountFromJson(account));
    const Json& defaults = JsonRead::required(root, "defaults");
    if (!defaults.is_object())
        throw DecodeError("Expected an object for key \"defaults\".");
    for (const auto& [kind, id] : defaults.items())
        state.defaults.emplace(kind, JsonRead::uuid(defaults, kind.c_str()));
    return state;
}

} // namespace kelvra
