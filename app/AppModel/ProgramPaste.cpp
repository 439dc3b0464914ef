#include "AppModel/ProgramPaste.h"

namespace kelvra {

std::string ProgramPaste::plainText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            plain += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            plain += c;
        }
    }
    return plain;
}

std::string ProgramPaste::withAgentLineBreaks(std::string_view text) {
    std::string mapped;
    mapped.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            mapped += "\x1b\r";
        else
            mapped += c;
    }
    return mapped;
}

} // namespace kelvra
