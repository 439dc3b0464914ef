#include "core/Utf8.h"

#include <cstdint>
#include <cstring>

namespace kelvra {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the front of text, or 0 when it is not one. Follows the
// Unicode table of well-formed byte sequences (no overlongs, no surrogates, nothing past U+10FFFF).
std::size_t validSequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// How many bytes one maximal invalid subpart covers, so that a truncated sequence gives one
// replacement character rather than one per byte.
std::size_t invalidSubpartLength(std::string_view text) {
    std::size_t n = 1;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t expected = lead >= 0xF0 && lead <= 0xF4   ? 4
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                                                          : 1;
    while (n < expected && n < text.size()) {
        const unsigned char next = static_cast<unsigned char>(text[n]);
        if (next < 0x80 || next > 0xBF)
            break;
        // The second byte has tighter bounds for some leads; a byte outside them ends the subpart.
        if (n == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                       (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)))
            break;
        ++n;
    }
    return n;
}

} // namespace

std::string toValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // Fast path: most output is ASCII or already valid; copy it once.
    while (i < bytes.size()) {
        const std::size_t length = validSequenceLength(bytes.substr(i));
        if (length == 0)
            break;
        i += length;
    }
    if (i == bytes.size())
        return std::string(bytes);

    std::string result;
    result.reserve(bytes.size() + 16);
    result.append(bytes.substr(0, i));
    while (i < bytes.size()) {
        const std::string_view rest = bytes.substr(i);
        const std::size_t length = validSequenceLength(rest);
        if (length > 0) {
            result.append(rest.substr(0, length));
            i += length;
        } else {
            result.append(kReplacement);
            i += invalidSubpartLength(rest);
        }
    }
    return result;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Most text is ASCII: step over it eight bytes at a time.
        if (std::uint64_t word; i + 8 <= bytes.size() &&
                                (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const std::size_t length = validSequenceLength(bytes.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace kelvra
