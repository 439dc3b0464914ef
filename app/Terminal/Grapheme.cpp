#include "Terminal/Grapheme.h"

#include <unicode/uchar.h>

namespace kelvra::Grapheme {

namespace {

int breakClass(char32_t cp) { return u_getIntPropertyValue(UChar32(cp), UCHAR_GRAPHEME_CLUSTER_BREAK); }
bool isPictographic(char32_t cp) { return u_hasBinaryProperty(UChar32(cp), UCHAR_EXTENDED_PICTOGRAPHIC); }

} // namespace

char32_t decode(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto b = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[pos + i])); };
    const char32_t lead = b(0);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0 && pos + 1 < text.size()) {
        length = 2;
        return (lead & 0x1F) << 6 | (b(1) & 0x3F);
    }
    if (lead < 0xF0 && pos + 2 < text.size()) {
        length = 3;
        return (lead & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    }
    if (pos + 3 < text.size()) {
        length = 4;
        return (lead & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
    length = 1; // not reached for valid UTF-8
    return 0xFFFD;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool extendsPrevious(char32_t cp) {
    if (cp < 0x300)
        return false;
    const int c = breakClass(cp);
    return c == U_GCB_EXTEND || c == U_GCB_ZWJ || c == U_GCB_SPACING_MARK;
}

std::size_t clusterEnd(std::string_view text, std::size_t pos) {
    std::size_t length = 0;
    char32_t previous = decode(text, pos, length);
    std::size_t end = pos + length;
    // Printable ASCII never joins with an ASCII neighbour.
    if (previous < 0x80 && (end == text.size() || static_cast<unsigned char>(text[end]) < 0x80))
        return end;

    int previousClass = breakClass(previous);
    bool pictographicRun = isPictographic(previous); // ExtPict Extend*, for emoji ZWJ sequences
    int regionalIndicators = previousClass == U_GCB_REGIONAL_INDICATOR ? 1 : 0;
    while (end < text.size()) {
        const char32_t next = decode(text, end, length);
        const int nextClass = breakClass(next);
        bool join = false;
        if (previousClass == U_GCB_CONTROL || previousClass == U_GCB_CR || previousClass == U_GCB_LF ||
            nextClass == U_GCB_CONTROL || nextClass == U_GCB_CR || nextClass == U_GCB_LF)
            join = false;
        else if (nextClass == U_GCB_EXTEND || nextClass == U_GCB_ZWJ || nextClass == U_GCB_SPACING_MARK ||
                 previousClass == U_GCB_PREPEND)
            join = true;
        else if (previousClass == U_GCB_L)
            join = nextClass == U_GCB_L || nextClass == U_GCB_V || nextClass == U_GCB_LV || nextClass == U_GCB_LVT;
        else if (previousClass == U_GCB_LV || previousClass == U_GCB_V)
            join = nextClass == U_GCB_V || nextClass == U_GCB_T;
        else if (previousClass == U_GCB_LVT || previousClass == U_GCB_T)
            join = nextClass == U_GCB_T;
        else if (previousClass == U_GCB_ZWJ && pictographicRun)
            join = isPictographic(next);
        else if (nextClass == U_GCB_REGIONAL_INDICATOR)
            join = regionalIndicators % 2 == 1;
        if (!join)
            break;
        if (nextClass == U_GCB_REGIONAL_INDICATOR)
            ++regionalIndicators;
        if (nextClass != U_GCB_EXTEND && nextClass != U_GCB_ZWJ)
            pictographicRun = isPictographic(next);
        previous = next;
        previousClass = nextClass;
        end += length;
    }
    return end;
}

} // namespace kelvra::Grapheme
