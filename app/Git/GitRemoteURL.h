#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra::GitRemoteURL {

// The web address of a hosted repository from a remote's address as git prints it: https and
// http addresses without their user information, ssh:// and scp-style user@host:path addresses
// as https. None for any other form (local paths, file addresses, scp-style without a user).
std::optional<std::string> web(std::string_view remote);

} // namespace kelvra::GitRemoteURL
