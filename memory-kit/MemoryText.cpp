#include "memory-kit/MemoryText.h"

#include "core/Utf8.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace kelvra::memory::MemoryText {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isAsciiWithoutCarriageReturn(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80 || c == '\r')
            return false;
    return true;
}

// Lower-cases ASCII text in place eight bytes at a time; false, with `text` partly changed, when
// a byte is not ASCII. Searching lower-cases every stored note, so this loop is hot.
bool lowercaseAsciiInPlace(std::string& text) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highBits = 0x80 * ones;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & highBits)
            return false;
        // Per byte, no carries: the high bit is set from 'A' on, and from past 'Z' on.
        const std::uint64_t fromA = word + (0x80 - 'A') * ones;
        const std::uint64_t pastZ = word + (0x80 - 'Z' - 1) * ones;
        word |= ((fromA ^ pastZ) & highBits) >> 2;
        std::memcpy(text.data() + i, &word, 8);
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return false;
        if (c >= 'A' && c <= 'Z')
            text[i] = char(c + ('a' - 'A'));
    }
    return true;
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

} // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> result;
    if (isAsciiWithoutCarriageReturn(text)) {
        result.reserve(text.size() + 1);
        for (std::size_t i = 0; i <= text.size(); ++i)
            result.push_back(i);
        return result;
    }
    // One iterator per thread: opening one loads rules, which is far dearer than iterating.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            iterator.reset();
    }
    UText* utext = nullptr;
    status = U_ZERO_ERROR;
    utext = utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        // Without ICU's rules fall back to scalar boundaries, which still never split a scalar.
        if (utext)
            utext_close(utext);
        std::size_t offset = 0;
        result.push_back(0);
        while (offset < text.size()) {
            decodeScalar(text, offset);
            result.push_back(offset);
        }
        return result;
    }
    ubrk_setUText(iterator.get(), utext, &status);
    for (std::int32_t at = ubrk_first(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get()))
        result.push_back(std::size_t(at));
    ubrk_setText(iterator.get(), nullptr, 0, &status);
    utext_close(utext);
    if (result.empty() || result.front() != 0)
        result.insert(result.begin(), 0);
    if (result.back() != text.size())
        result.push_back(text.size());
    return result;
}

char32_t decodeScalar(std::string_view text, std::size_t& offset) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t extra;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++offset;
        return kReplacement;
    }
    if (offset + extra >= text.size()) {
        ++offset;
        return kReplacement;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(offset + k) & 0xC0) != 0x80) {
            ++offset;
            return kReplacement;
        }
        value = (value << 6) | (byte(offset + k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++offset;
        return kReplacement;
    }
    offset += extra + 1;
    return value;
}


std::string lowercased(std::string_view text) {
    if (std::string result(text); lowercaseAsciiInPlace(result))
        return result;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t utf16Length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &utf16Length, text.data(), std::int32_t(text.size()), kReplacement, nullptr,
                         &status);
    status = U_ZERO_ERROR;
    std::u16string utf16(std::size_t(utf16Length), u'\0');
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(utf16.data()), utf16Length, nullptr, text.data(),
                         std::int32_t(text.size()), kReplacement, nullptr, &status);
    if (U_FAILURE(status))
        return std::string(text);

    std::u16string lower(utf16.size() + 16, u'\0');
    status = U_ZERO_ERROR;
    std::int32_t lowerLength = u_strToLower(reinterpret_cast<UChar*>(lower.data()), std::int32_t(lower.size()),
                                            reinterpret_cast<const UChar*>(utf16.data()), utf16Length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lower.assign(std::size_t(lowerLength), u'\0');
        status = U_ZERO_ERROR;
        lowerLength = u_strToLower(reinterpret_cast<UChar*>(lower.data()), lowerLength,
                                   reinterpret_cast<const UChar*>(utf16.data()), utf16Length, "", &status);
    }
    if (U_FAILURE(status))
        return std::string(text);

    std::int32_t utf8Length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &utf8Length, reinterpret_cast<const UChar*>(lower.data()), lowerLength, &status);
    std::string result(std::size_t(utf8Length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), utf8Length, nullptr, reinterpret_cast<const UChar*>(lower.data()), lowerLength,
                &status);
    if (U_FAILURE(status))
        return std::string(text);
    return result;
}

std::size_t characterCount(std::string_view text) {
    if (isAsciiWithoutCarriageReturn(text))
        return text.size();
    return graphemeBoundaries(text).size() - 1;
}

std::string_view prefixCharacters(std::string_view text, std::size_t count) {
    if (isAsciiWithoutCarriageReturn(text))
        return text.substr(0, count);
    const auto bounds = graphemeBoundaries(text);
    if (count + 1 >= bounds.size())
        return text;
    return text.substr(0, bounds[count]);
}

std::string_view suffixCharacters(std::string_view text, std::size_t count) {
    if (isAsciiWithoutCarriageReturn(text))
        return count >= text.size() ? text : text.substr(text.size() - count);
    const auto bounds = graphemeBoundaries(text);
    if (count + 1 >= bounds.size())
        return text;
    return text.substr(bounds[bounds.size() - 1 - count]);
}

std::vector<std::string> wordsOfLettersMarksNumbers(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const char32_t c = decodeScalar(text, offset);
        const bool keep = (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (keep) {
            current.append(text.substr(start, offset - start));
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

} // namespace kelvra::memory::MemoryText
