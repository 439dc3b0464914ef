#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "AppLock/AppLockCredential.h"
#include "core/StoreFile.h"

namespace kelvra {

// The app lock's password file. Holds only where the file is and the iteration count for new
// credentials; the file is the whole persistent state. Created by the application's start-up and
// used only by the lock controller, on the main thread.
class AppLockStore final {
public:
    static constexpr std::uint64_t maxFileBytes = 1024 * 1024;
    static constexpr std::int64_t defaultIterations = 210000;

    AppLockStore(std::filesystem::path file, std::int64_t iterations);
    // app_lock.json in the active profile's data directory.
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return m_file; }

    // The stored credential. A file that exists but cannot be used (unreadable, over 1 MiB,
    // undecodable, failing the checks) is set aside as "<name>.unreadable-<unix seconds>", so
    // the next password never overwrites it unnoticed; the result then says where it went.
    StoreFile::LoadResult<AppLockCredential> load(Date now = std::chrono::system_clock::now()) const;

    // Derives a credential for `password` with a fresh 16-byte salt and writes it over the file
    // (0600 from its first byte, swapped into place). None when the derivation or the write
    // failed; the previous file is then as it was. The password rule is the caller's.
    std::optional<AppLockCredential> setPassword(std::string_view password,
                                                 Date createdAt = std::chrono::system_clock::now()) const;

private:
    // Throws when no salt can be drawn or the file cannot be written.
    std::optional<AppLockCredential> writeCredential(std::string_view password, Date createdAt) const;

    std::filesystem::path m_file;
    std::int64_t m_iterations;
};

} // namespace kelvra
