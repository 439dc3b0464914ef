#include "Terminal/Grapheme.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>

namespace kelvra::Grapheme {

namespace {

// The two properties of a code point: bits 0-4 the break class, bit 5 Extended_Pictographic.
// Those of the first two planes (every script, and the emoji) are looked up in ICU once and
// then kept, stored plus one so that the zeroed table means "not looked up yet". Relaxed
// atomics: any thread may fill an entry, always with the same value.
constexpr std::uint8_t kPictographicBit = 0x20;
constexpr std::uint8_t kClassMask = kPictographicBit - 1;
constexpr char32_t kCachedCodePoints = 0x20000;
static_assert(U_GCB_COUNT <= kPictographicBit);

std::atomic<std::uint8_t> g_properties[kCachedCodePoints];

[[gnu::noinline]] std::uint8_t lookUpProperties(char32_t cp) {
    const auto breakClass = std::uint8_t(u_getIntPropertyValue(UChar32(cp), UCHAR_GRAPHEME_CLUSTER_BREAK));
    const std::uint8_t value =
        u_hasBinaryProperty(UChar32(cp), UCHAR_EXTENDED_PICTOGRAPHIC) ? breakClass | kPictographicBit : breakClass;
    if (cp < kCachedCodePoints)
        g_properties[cp].store(std::uint8_t(value + 1), std::memory_order_relaxed);
    return value;
}

inline std::uint8_t properties(char32_t cp) {
    if (cp < kCachedCodePoints) {
        if (const std::uint8_t stored = g_properties[cp].load(std::memory_order_relaxed))
            return std::uint8_t(stored - 1);
    }
    return lookUpProperties(cp);
}

int breakClass(char32_t cp) { return properties(cp) & kClassMask; }

} // namespace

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

std::size_t asciiRunEnd(std::string_view text, std::size_t pos) {
    std::size_t i = pos;
    while (text.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    if (i < text.size() && i > pos)
        --i;
    return i;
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

    const std::uint8_t first = properties(previous);
    int previousClass = first & kClassMask;
    bool pictographicRun = first & kPictographicBit; // ExtPict Extend*, for emoji ZWJ sequences
    int regionalIndicators = previousClass == U_GCB_REGIONAL_INDICATOR ? 1 : 0;
    while (end < text.size()) {
        const char32_t next = decode(text, end, length);
        const std::uint8_t nextProperties = properties(next);
        const int nextClass = nextProperties & kClassMask;
        const bool nextPictographic = nextProperties & kPictographicBit;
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
            join = nextPictographic;
        else if (nextClass == U_GCB_REGIONAL_INDICATOR)
            join = regionalIndicators % 2 == 1;
        if (!join)
            break;
        if (nextClass == U_GCB_REGIONAL_INDICATOR)
            ++regionalIndicators;
        if (nextClass != U_GCB_EXTEND && nextClass != U_GCB_ZWJ)
            pictographicRun = nextPictographic;
        previousClass = nextClass;
        end += length;
    }
    return end;
}

} // namespace kelvra::Grapheme
