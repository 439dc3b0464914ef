#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::GitHubIssueDrag {

// A flat snapshot of one GitHub issue and its repository, carried by a drag from the issues panel
// onto a pane and by the prompt seed made from it. Plain text and lists only: the issue's model
// objects never travel with it.
struct Payload final {
    std::int64_t number = 0;
    std::string title;
    std::string body;
    std::string state; // "OPEN" or "CLOSED"
    std::optional<std::string> stateReason;
    std::string url;
    std::string author;
    std::vector<std::string> labels;
    std::vector<std::string> assignees;
    std::optional<std::string> milestone;
    std::string repository; // "owner/name"
    std::string host;
    std::optional<std::string> severity;

    bool operator==(const Payload&) const = default;
};

} // namespace kelvra::GitHubIssueDrag
