#pragma once

#include <cstdint>
#include <string>

#include "core/IsoDate.h"

namespace kelvra {

// What app_lock.json keeps of the app lock's password: a random salt, the PBKDF2 iteration count
// and the derived key. The password itself is never stored.
struct AppLockCredential final {
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t keyLength = 32;

    std::int64_t version = currentVersion;
    std::string salt;    // bytes
    std::int64_t iterations = 0;
    std::string keyHash; // bytes, keyLength of them
    Date createdAt;

    bool operator==(const AppLockCredential&) const = default;

    // The file's bytes in the store format (Base64 byte fields, whole-second UTC date).
    std::string encode() const;
    // The credential of a file's bytes; throws DecodeError for anything the lock cannot use: bad
    // JSON, a missing key or wrong type, bad Base64, a date with fractions, a version other than
    // 1, an empty salt, a key that is not 32 bytes, or an iteration count the derivation cannot
    // take (below 1 or above 2^32 - 1).
    static AppLockCredential decode(const std::string& bytes);
};

} // namespace kelvra
