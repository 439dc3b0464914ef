#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/TextTrim.h"

namespace kelvra::CheckpointGitDefaults {

// Checkpoint git runs over large working trees: generous, but never unbounded.
inline constexpr std::chrono::seconds timeout{60};

// git's answer without its surrounding blanks and line breaks.
inline std::string trimmed(std::string_view text) { return std::string(TextTrim::whitespaceAndNewlines(text)); }

} // namespace kelvra::CheckpointGitDefaults
