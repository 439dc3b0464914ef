#pragma once

#include "core/TextTrim.h"

#include <string_view>

namespace kelvra::crew::CrewText {

// core's White_Space trim (core/TextTrim.h), kept under this name for the MCP server.
inline std::string_view trimmed(std::string_view text) {
    return TextTrim::whitespaceAndNewlines(text);
}

} // namespace kelvra::crew::CrewText
