#include "Git/GitResetMode.h"

namespace kelvra {

std::string_view gitResetModeText(GitResetMode mode) {
    switch (mode) {
    case GitResetMode::soft:
        return "soft";
    case GitResetMode::mixed:
        return "mixed";
    case GitResetMode::hard:
        return "hard";
    }
    return "mixed";
}

std::optional<GitResetMode> gitResetModeFromText(std::string_view text) {
    for (const auto mode : kGitResetModes)
        if (gitResetModeText(mode) == text)
            return mode;
    return std::nullopt;
}

} // namespace kelvra
