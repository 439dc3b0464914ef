#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The coding agent a handoff brief is written for. Its raw value (the case name) is its identity;
// menus list the cases in declaration order.
enum class HandoffTarget { claudeCode, codex, geminiCLI, cursor, openCode };

inline constexpr std::array<HandoffTarget, 5> allHandoffTargets{
    HandoffTarget::claudeCode, HandoffTarget::codex, HandoffTarget::geminiCLI, HandoffTarget::cursor,
    HandoffTarget::openCode};

inline std::string_view rawValue(HandoffTarget target) {
    switch (target) {
    case HandoffTarget::claudeCode: return "claudeCode";
    case HandoffTarget::codex: return "codex";
    case HandoffTarget::geminiCLI: return "geminiCLI";
    case HandoffTarget::cursor: return "cursor";
    case HandoffTarget::openCode: return "openCode";
    }
    return {};
}

// The name menus, briefs and toasts show.
inline std::string_view displayName(HandoffTarget target) {
    switch (target) {
    case HandoffTarget::claudeCode: return "Claude Code";
    case HandoffTarget::codex: return "Codex";
    case HandoffTarget::geminiCLI: return "Gemini CLI";
    case HandoffTarget::cursor: return "Cursor";
    case HandoffTarget::openCode: return "OpenCode";
    }
    return {};
}

inline std::optional<HandoffTarget> handoffTargetFromRawValue(std::string_view raw) {
    for (HandoffTarget target : allHandoffTargets)
        if (rawValue(target) == raw)
            return target;
    return std::nullopt;
}

} // namespace kelvra
