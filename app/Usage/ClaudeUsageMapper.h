#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// Turns what Claude Code reports about a login into what the application shows. For now the plan
// label, which the agent-account probes use as well. Pure; any thread.
class ClaudeUsageMapper final {
public:
    ClaudeUsageMapper() = delete;

    // The subscription type's words capitalised ("max" gives "Max"), followed by the first
    // "<digits>x" of the rate-limit tier when there is one ("tier_20x" adds " 20x"). None when the
    // subscription type is absent or blank.
    static std::optional<std::string> formatPlan(std::optional<std::string_view> subscriptionType,
                                                 std::optional<std::string_view> rateLimitTier);
};

} // namespace kelvra
