#include "Security/FileSecretStore.h"

#include <nlohmann/json.hpp>

#include "core/StoreFile.h"

#include <map>

namespace kelvra {

namespace {

constexpr std::uint64_t kMaxBytes = 1024 * 1024;

std::map<std::string, std::string> decodeSecrets(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (JsonRead::integer(document, "version") != 1)
        throw DecodeError("Unsupported secrets version.");
    const Json& secrets = JsonRead::required(document, "secrets");
    if (!secrets.is_object())
        throw DecodeError("Expected an object for key \"secrets\".");
    std::map<std::string, std::string> values;
    for (auto it = secrets.begin(); it != secrets.end(); ++it) {
        if (!it.value().is_string())
            throw DecodeError("Expected a string for secret \"" + it.key() + "\".");
        values.emplace(it.key(), it.value().get<std::string>());
    }
    return values;
}

} // namespace

FileSecretStore::FileSecretStore(std::filesystem::path file) : m_file(std::move(file)) {}

std::filesystem::path FileSecretStore::defaultFile() {
    return DataPaths::configDirectory() / "secrets.json";
}

std::optional<std::string> FileSecretStore::read(std::string_view name) {
    auto loaded = StoreFile::load<std::map<std::string, std::string>>(m_file, kMaxBytes, decodeSecrets);
    if (!loaded.value)
        return std::nullopt;
    auto it = loaded.value->find(std::string(name));
    if (it == loaded.value->end())
        return std::nullopt;
    return it->second;
}

bool FileSecretStore::write(std::string_view name, std::string_view value) {
    auto loaded = StoreFile::load<std::map<std::string, std::string>>(m_file, kMaxBytes, decodeSecrets);
    auto secrets = loaded.value.value_or(std::map<std::string, std::string>{});
    if (value.empty())
        secrets.erase(std::string(name));
    else
        secrets[std::string(name)] = std::string(value);
    Json document{{"version", 1}, {"secrets", Json::object()}};
    for (const auto& [key, secret] : secrets)
        document["secrets"][key] = secret;
    try {
        StoreFile::save(m_file, document);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string FileSecretStore::locationDescription() const {
    return "Stored in a private file (" + DataPaths::abbreviatingHome(m_file.string()) +
           ", readable only by you) because no system keyring is running.";
}

} // namespace kelvra
