#include "MCP/MCPConnectionsStore.h"

#include <nlohmann/json.hpp>

#include "core/StoreFile.h"

namespace kelvra {

namespace {

constexpr std::uint64_t maxStoreBytes = 1024 * 1024;

const Json& requiredObject(const Json& object, const char* key) {
    const Json& value = JsonRead::required(object, key);
    if (!value.is_object())
        throw DecodeError(std::string("Expected an object for key \"") + key + "\".");
    return value;
}

std::vector<std::string> names(const std::string& root, const Json& value) {
    if (!value.is_array())
        throw DecodeError("Expected an array of names for \"" + root + "\".");
    std::vector<std::string> result;
    for (const Json& name : value) {
        if (!name.is_string())
            throw DecodeError("Expected a name in the array for \"" + root + "\".");
        result.push_back(name.get<std::string>());
    }
    return result;
}

} // namespace

MCPConnectionsStore MCPConnectionsStore::load(const std::filesystem::path& file) {
    return StoreFile::load<MCPConnectionsStore>(file, maxStoreBytes, decode).value.value_or(MCPConnectionsStore{});
}

MCPConnectionsStore MCPConnectionsStore::decode(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (JsonRead::integer(document, "version") != 1)
        throw DecodeError("Unsupported MCP connections version.");
    MCPConnectionsStore store;
    for (const auto& [id, connection] : requiredObject(document, "connections").items()) {
        auto key = JsonRead::optionalString(connection, "apiKey");
        if (key && key->empty())
            key.reset();
        store.connections.emplace(id, Connection{JsonRead::boolean(connection, "isConnected"), std::move(key)});
    }
    for (const auto& [root, list] : requiredObject(document, "managedServersByRoot").items())
        store.managedServersByRoot.emplace(root, names(root, list));
    return store;
}

std::string MCPConnectionsStore::encoded(const std::set<std::string>& keysInFile) const {
    Json document{{"version", 1}, {"connections", Json::object()}, {"managedServersByRoot", Json::object()}};
    for (const auto& [id, connection] : connections) {
        Json& entry = document["connections"][id] = Json{{"isConnected", connection.isConnected}};
        if (connection.apiKey && keysInFile.contains(id))
            entry["apiKey"] = *connection.apiKey;
    }
    for (const auto& [root, list] : managedServersByRoot)
        document["managedServersByRoot"][root] = list;
    return encodeStoreJson(document);
}

} // namespace kelvra
