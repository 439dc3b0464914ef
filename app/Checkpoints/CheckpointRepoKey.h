#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// The repository key: names a repository's index file and its checkpoint refs. Only the
// characters a-z, 0-9 and "-", at most 70 of them, so it is safe as a file name and as a ref
// path component.
class CheckpointRepoKey final {
public:
    CheckpointRepoKey() = delete;

    // "<slug>-<12 hex digits of SHA-256 of the path>[-<profile slug>]". The slug is the path's
    // last component, lower-cased and filtered (at most 40 characters, "repo" when nothing is
    // left); the profile slug is filtered alike to at most 16. The path is hashed exactly as
    // given, so callers pass the top level as git prints it.
    static std::string key(std::string_view toplevel, const std::optional<std::string>& profile);
};

} // namespace kelvra
