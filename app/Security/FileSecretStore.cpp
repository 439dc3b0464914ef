#include "Security/FileSecretStore.h"

#include <nlohmann/json.hpp>

#include "core/FileError.h"
#include "core/StoreFile.h"

#include <map>

namespace kelvra {

namespace {

constexpr std::uint64_t kMaxBytes = 1024 * 1024;

using Secrets = std::map<std::string, std::string>;

Secrets decodeSecrets(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (JsonRead::integer(document, "version") != 1)
        throw DecodeError("Unsupported secrets version.");
    const Json& secrets = JsonRead::required(document, "secrets");
    if (!secrets.is_object())
        throw DecodeError("Expected an object for key \"secrets\".");
    Secrets values;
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

QCoro::Task<SecretState> FileSecretStore::read(std::string name) {
    const auto loaded = StoreFile::load<Secrets>(m_file, kMaxBytes, decodeSecrets);
    if (loaded.status == StoreFile::LoadStatus::setAside)
        co_return SecretState::unavailable(
            "The secrets file could not be read" +
            (loaded.setAsidePath
                 ? "; it was kept as " + DataPaths::abbreviatingHome(loaded.setAsidePath->string())
                 : std::string()) +
            ".");
    if (!loaded.value)
        co_return SecretState::absent();
    const auto it = loaded.value->find(name);
    co_return it == loaded.value->end() ? SecretState::absent() : SecretState::found(it->second);
}

QCoro::Task<SecretState> FileSecretStore::write(std::string name, std::string value) {
    // A damaged file has been set aside by the load and stays there; the new file starts empty.
    Secrets secrets = StoreFile::load<Secrets>(m_file, kMaxBytes, decodeSecrets).value.value_or(Secrets{});
    if (value.empty())
        secrets.erase(name);
    else
        secrets[name] = value;
    Json document{{"version", 1}, {"secrets", Json::object()}};
    for (const auto& [key, secret] : secrets)
        document["secrets"][key] = secret;
    try {
        StoreFile::save(m_file, document);
    } catch (const FileError& error) {
        co_return SecretState::unavailable(error.what());
    }
    co_return value.empty() ? SecretState::absent() : SecretState::found(std::move(value));
}

std::string FileSecretStore::locationDescription() const {
    return "Stored in a private file (" + DataPaths::abbreviatingHome(m_file.string()) +
           ", readable only by you) because no system keyring is running.";
}

} // namespace kelvra
