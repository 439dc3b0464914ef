#include "Terminal/AnsiToken.h"

#include <cstdio>

namespace kelvra {

OwnedAnsiToken::OwnedAnsiToken(const AnsiToken& token)
    : kind(token.kind), text(token.text), control(token.control), params(token.params.begin(), token.params.end()),
      subParameterCounts(token.subParameters.counts.begin(), token.subParameters.counts.end()),
      subParameterValues(token.subParameters.values.begin(), token.subParameters.values.end()),
      intermediates(token.intermediates), final(token.final), isPrivate(token.isPrivate) {}

AnsiToken OwnedAnsiToken::view() const {
    AnsiToken token;
    token.kind = kind;
    token.text = text;
    token.control = control;
    token.params = params;
    token.subParameters = {subParameterCounts, subParameterValues};
    token.intermediates = intermediates;
    token.final = final;
    token.isPrivate = isPrivate;
    return token;
}

namespace {

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string character(char32_t c) {
    if (c >= 0x20 && c < 0x7F)
        return std::string(1, char(c));
    char hex[12];
    std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
    return hex;
}

} // namespace

std::string describe(const OwnedAnsiToken& token) {
    switch (token.kind) {
    case AnsiToken::Kind::text:
        return "text(\"" + printable(token.text) + "\")";
    case AnsiToken::Kind::control:
        return "control(" + std::to_string(token.control) + ")";
    case AnsiToken::Kind::osc:
        return "osc(\"" + printable(token.text) + "\")";
    case AnsiToken::Kind::esc:
        return "esc(\"" + printable(token.intermediates) + "\", '" + character(token.final) + "')";
    case AnsiToken::Kind::csi: {
        std::string out = "csi([";
        for (std::size_t i = 0; i < token.params.size(); ++i)
            out += (i ? "," : "") + std::to_string(token.params[i]);
        out += "], \"" + printable(token.intermediates) + "\", '" + character(token.final) + "'";
        if (token.isPrivate)
            out += ", private";
        if (!token.subParameterCounts.empty()) {
            out += ", groups[";
            for (std::size_t i = 0; i < token.subParameterValues.size(); ++i)
                out += (i ? ":" : "") + std::to_string(token.subParameterValues[i]);
            out += "]";
        }
        return out + ")";
    }
    }
    return "?";
}

} // namespace kelvra
