#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The agent command lines whose own command folders receive the exported slash commands.
enum class AgentCommandTarget { codex, droid, gemini, openCode };

// Every target in case order.
inline constexpr std::array<AgentCommandTarget, 4> allAgentCommandTargets{
    AgentCommandTarget::codex, AgentCommandTarget::droid, AgentCommandTarget::gemini, AgentCommandTarget::openCode};

// Where and how one target keeps its commands. Folders are relative: the marker and the user
// folder to the home folder, the project folder to a repository root.
struct AgentCommandTargetInfo {
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view homeMarker; // the target is adopted when this is a folder in the home folder
    std::string_view userCommandsFolder;
    std::optional<std::string_view> projectCommandsFolder;
    bool toml = false; // TOML ".toml" files; otherwise Markdown ".md"

    std::string_view extension() const { return toml ? ".toml" : ".md"; }
};

const AgentCommandTargetInfo& info(AgentCommandTarget target);

} // namespace kelvra
