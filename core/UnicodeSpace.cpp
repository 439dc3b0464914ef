#include "core/UnicodeSpace.h"

#include <array>

namespace kelvra {

namespace {

// The UTF-8 forms of the Unicode white space beyond ASCII that shells and editors produce.
constexpr std::array<std::string_view, 19> kWideSpaces{
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string_view trimmedUnicodeSpace(std::string_view text) {
    for (bool changed = true; changed && !text.empty();) {
        changed = false;
        if (isAsciiSpace(text.front())) {
            text.remove_prefix(1);
            changed = true;
            continue;
        }
        for (auto space : kWideSpaces)
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
                break;
            }
    }
    for (bool changed = true; changed && !text.empty();) {
        changed = false;
        if (isAsciiSpace(text.back())) {
            text.remove_suffix(1);
            changed = true;
            continue;
        }
        for (auto space : kWideSpaces)
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
                break;
            }
    }
    return text;
}

} // namespace kelvra
