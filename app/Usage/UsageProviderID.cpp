#include "Usage/UsageProviderID.h"

#include "core/RawValues.h"

namespace kelvra {

namespace {
constexpr std::array<std::string_view, 8> rawValues{"claude",   "codex", "droid",  "copilot",
                                                    "opencode", "kimi",  "cursor", "grok"};
}

const std::array<UsageProviderID, 8>& allUsageProviderIDs() {
    static constexpr auto all = RawValues::allCases<UsageProviderID, 8>();
    return all;
}

std::string_view rawValue(UsageProviderID provider) {
    return rawValues[std::size_t(provider)];
}

std::optional<UsageProviderID> usageProviderIDFromRawValue(std::string_view raw) {
    return RawValues::find<UsageProviderID>(rawValues, raw);
}

} // namespace kelvra
