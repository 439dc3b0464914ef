#include "SlashCommands/TOMLRender.h"

#include <cstdio>

namespace kelvra::TOMLRender {

std::string escaped(std::string_view text, bool literalNewlines) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': result += "\\\\"; continue;
        case '"': result += "\\\""; continue;
        case '\r': result += "\\r"; continue;
        case '\n': result += literalNewlines ? "\n" : "\\n"; continue;
        case '\t': result += literalNewlines ? "\t" : "\\t"; continue;
        default: break;
        }
        // TOML allows no raw control character in a string, DEL included.
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(byte));
            result += escape;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace kelvra::TOMLRender
