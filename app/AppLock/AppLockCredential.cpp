#include "AppLock/AppLockCredential.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "core/Base64.h"
#include "core/StoreFile.h"
#include "core/StoreJson.h"

namespace kelvra {

namespace {

std::string base64Field(const Json& object, const char* key) {
    auto bytes = Base64::decodeStrict(JsonRead::string(object, key));
    if (!bytes)
        throw DecodeError(std::string("The value of \"") + key + "\" is not valid Base64.");
    return std::move(*bytes);
}

} // namespace

std::string AppLockCredential::encode() const {
    const Json document{{"createdAt", IsoDate::format(createdAt)},
                        {"iterations", iterations},
                        {"keyHash", Base64::encode(keyHash)},
                        {"salt", Base64::encode(salt)},
                        {"version", version}};
    return encodeStoreJson(document);
}

AppLockCredential AppLockCredential::decode(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (!document.is_object())
        throw DecodeError("Expected an object.");
    AppLockCredential credential;
    credential.createdAt = JsonRead::date(document, "createdAt");
    credential.iterations = JsonRead::integer(document, "iterations");
    credential.keyHash = base64Field(document, "keyHash");
    credential.salt = base64Field(document, "salt");
    credential.version = JsonRead::integer(document, "version");
    if (credential.version != currentVersion)
        throw DecodeError("Unsupported app lock version.");
    if (credential.salt.empty())
        throw DecodeError("The salt is empty.");
    if (credential.keyHash.size() != keyLength)
        throw DecodeError("The key is not 32 bytes long.");
    if (credential.iterations < 1 || credential.iterations > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        throw DecodeError("The iteration count is out of range.");
    return credential;
}

} // namespace kelvra
