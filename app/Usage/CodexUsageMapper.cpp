#include "Usage/CodexUsageMapper.h"

#include <nlohmann/json.hpp>

#include "Usage/UsageWordCase.h"
#include "core/TextTrim.h"

namespace kelvra {

std::optional<std::string> CodexUsageMapper::formatPlan(const nlohmann::json& value) {
    if (!value.is_string())
        return std::nullopt;
    const auto trimmed = TextTrim::whitespaceAndNewlines(value.get_ref<const std::string&>());
    if (trimmed.empty())
        return std::nullopt;
    const auto lower = UsageWordCase::lowerCased(trimmed);
    if (lower == "prolite")
        return "Pro 5x";
    if (lower == "pro")
        return "Pro 20x";
    return UsageWordCase::capitalizedWords(trimmed, '_');
}

} // namespace kelvra
