#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// How far a reset of the current branch reaches: the branch only, also the index, or also the
// working tree.
enum class GitResetMode { soft, mixed, hard };

inline constexpr std::array<GitResetMode, 3> kGitResetModes{GitResetMode::soft, GitResetMode::mixed,
                                                            GitResetMode::hard};

// "soft", "mixed" or "hard": also the name of git's option (after "--").
std::string_view gitResetModeText(GitResetMode mode);
// Exactly one of the three texts; none for anything else.
std::optional<GitResetMode> gitResetModeFromText(std::string_view text);

} // namespace kelvra
