#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

// Turns what the ChatGPT side reports about a Codex login into what the application shows. For
// now the plan label, which the agent-account probes use as well. Pure; any thread.
class CodexUsageMapper final {
public:
    CodexUsageMapper() = delete;

    // "prolite" gives "Pro 5x" and "pro" "Pro 20x" (in any case); any other plan type is split at
    // "_" and its words capitalised ("plus" gives "Plus"). None unless the value is a non-blank
    // string.
    static std::optional<std::string> formatPlan(const nlohmann::json& value);
};

} // namespace kelvra
