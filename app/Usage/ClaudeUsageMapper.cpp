#include "Usage/ClaudeUsageMapper.h"

#include "Usage/UsageWordCase.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first run of digits directly followed by "x", digits and "x" together.
std::optional<std::string_view> firstMultiplier(std::string_view tier) {
    for (std::size_t start = 0; start < tier.size();) {
        if (!isAsciiDigit(tier[start])) {
            ++start;
            continue;
        }
        auto end = start;
        while (end < tier.size() && isAsciiDigit(tier[end]))
            ++end;
        if (end < tier.size() && tier[end] == 'x')
            return tier.substr(start, end + 1 - start);
        start = end;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ClaudeUsageMapper::formatPlan(std::optional<std::string_view> subscriptionType,
                                                         std::optional<std::string_view> rateLimitTier) {
    if (!subscriptionType)
        return std::nullopt;
    const auto trimmed = TextTrim::whitespaceAndNewlines(*subscriptionType);
    if (trimmed.empty())
        return std::nullopt;
    auto plan = UsageWordCase::capitalizedWords(trimmed, ' ');
    if (rateLimitTier) {
        if (const auto multiplier = firstMultiplier(*rateLimitTier)) {
            plan += ' ';
            plan += *multiplier;
        }
    }
    return plan;
}

} // namespace kelvra
