#pragma once

#include <optional>
#include <string>

#include "Git/GitHubIssueDrag.h"

namespace kelvra {

// What the prompt improver sheet starts from when an issue or pull request is staged into a pane.
// Travels inside AppModal::PromptImprover and lives as long as that modal. An absent systemPrompt
// means the improver's default instructions; an empty one is used as it is.
struct PromptImproverSeed final {
    std::string request;
    std::optional<std::string> systemPrompt;
    std::string sourceLabel; // "GitHub", "GitHub pull request", "Linear", "Quennmark Time"
    std::optional<GitHubIssueDrag::Payload> githubIssue; // GitHub issues only

    bool operator==(const PromptImproverSeed&) const = default;
};

} // namespace kelvra
