#include "SlashCommands/OwnedFile.h"

#include "core/DataPaths.h"
#include "core/Utf8.h"

#include <sys/stat.h>

namespace kelvra::OwnedFile {

namespace {

// Exported commands and skills are small; anything larger was not written by us.
constexpr std::uint64_t kMaxOwnedBytes = 16 * 1024 * 1024;

} // namespace

Current read(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {State::absent, {}};
    auto bytes = DataPaths::readBounded(path, kMaxOwnedBytes);
    if (!bytes || !isValidUtf8(*bytes))
        return {State::unusable, {}};
    return {State::text, std::move(*bytes)};
}

} // namespace kelvra::OwnedFile
