#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The usage providers, one per agent command line whose usage is measured, in the fixed order of
// every list of them. The raw value is the stored and transmitted form; note "opencode" is all
// lower case.
enum class UsageProviderID { claude, codex, droid, copilot, openCode, kimi, cursor, grok };

const std::array<UsageProviderID, 8>& allUsageProviderIDs();
std::string_view rawValue(UsageProviderID provider);
// Exact, case-sensitive match of the raw value, or none.
std::optional<UsageProviderID> usageProviderIDFromRawValue(std::string_view raw);

} // namespace kelvra
