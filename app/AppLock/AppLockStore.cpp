#include "AppLock/AppLockStore.h"

#include "AppLock/AppLockPasswordHasher.h"
#include "core/SecureRandom.h"

namespace kelvra {

namespace {

constexpr std::size_t kSaltLength = 16;

} // namespace

AppLockStore::AppLockStore(std::filesystem::path file, std::int64_t iterations)
    : m_file(std::move(file)), m_iterations(iterations) {}

std::filesystem::path AppLockStore::defaultFile() {
    return DataPaths::configDirectory() / "app_lock.json";
}

StoreFile::LoadResult<AppLockCredential> AppLockStore::load(Date now) const {
    return StoreFile::load<AppLockCredential>(m_file, maxFileBytes, AppLockCredential::decode, now);
}

std::optional<AppLockCredential> AppLockStore::setPassword(std::string_view password, Date createdAt) const {
    if (m_iterations < 1)
        return std::nullopt;
    try {
        return writeCredential(password, createdAt);
    } catch (const std::exception&) { // no random bytes, or the file could not be written
        return std::nullopt;
    }
}

std::optional<AppLockCredential> AppLockStore::writeCredential(std::string_view password, Date createdAt) const {
    AppLockCredential credential;
    credential.salt = SecureRandom::bytes(kSaltLength);
    credential.iterations = m_iterations;
    auto key = AppLockPasswordHasher::deriveKey(password, credential.salt, std::uint64_t(m_iterations));
    if (!key)
        return std::nullopt;
    credential.keyHash = std::move(*key);
    // The file keeps whole seconds; so does the credential that is handed back.
    credential.createdAt = std::chrono::floor<std::chrono::seconds>(createdAt);
    DataPaths::writeAtomically(credential.encode(), m_file);
    return credential;
}

} // namespace kelvra
