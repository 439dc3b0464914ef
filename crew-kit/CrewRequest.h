#pragma once

#include <map>
#include <optional>
#include <string>

#include "crew-kit/CrewOp.h"

namespace kelvra::crew {

using CrewArgs = std::map<std::string, std::string>;

// One request line on the crew socket. `op` stays free text so that a name the receiver does not
// know still decodes and can be answered.
struct CrewRequest final {
    static constexpr int currentVersion = 1;

    int v = currentVersion;
    std::string op;
    CrewArgs args;
    std::optional<std::string> pane;
    std::optional<std::string> token;
    std::optional<std::string> client;

    CrewRequest() = default;
    CrewRequest(std::string op, CrewArgs args = {}, std::optional<std::string> pane = std::nullopt,
                std::optional<std::string> token = std::nullopt, std::optional<std::string> client = std::nullopt);
    CrewRequest(CrewOp op, CrewArgs args = {}, std::optional<std::string> pane = std::nullopt,
                std::optional<std::string> token = std::nullopt, std::optional<std::string> client = std::nullopt);

    bool operator==(const CrewRequest&) const = default;
};

} // namespace kelvra::crew
