#include "Completion/UnicodeText.h"

#include "memory-kit/MemoryText.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvra::UnicodeText {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::u16string toUtf16(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), std::int32_t(text.size()), kReplacement, nullptr, &status);
    std::u16string result(std::size_t(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), length, nullptr, text.data(),
                         std::int32_t(text.size()), kReplacement, nullptr, &status);
    return result;
}

std::string toUtf8(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, reinterpret_cast<const UChar*>(text.data()), std::int32_t(text.size()), &status);
    std::string result(std::size_t(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), length, nullptr, reinterpret_cast<const UChar*>(text.data()), std::int32_t(text.size()),
                &status);
    return result;
}

} // namespace

std::vector<std::string_view> characters(std::string_view text) {
    const std::vector<std::size_t> bounds = memory::MemoryText::graphemeBoundaries(text);
    std::vector<std::string_view> result;
    result.reserve(bounds.size());
    for (std::size_t i = 1; i < bounds.size(); ++i)
        result.push_back(text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
    return result;
}

char32_t firstCodePoint(std::string_view character) {
    if (character.empty())
        return kReplacement;
    std::size_t offset = 0;
    return memory::MemoryText::decodeScalar(character, offset);
}

bool startsWithCharacters(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return false;
    if (prefix.empty() || prefix.size() == text.size())
        return true;
    const unsigned char last = static_cast<unsigned char>(prefix.back());
    const unsigned char next = static_cast<unsigned char>(text[prefix.size()]);
    // Two ASCII characters other than CR LF always part; only then is segmentation skipped.
    if (last < 0x80 && next < 0x80 && !(last == '\r' && next == '\n'))
        return true;
    const std::vector<std::size_t> bounds = memory::MemoryText::graphemeBoundaries(text);
    return std::binary_search(bounds.begin(), bounds.end(), prefix.size());
}

bool isWhiteSpace(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

bool isSpace(char32_t c) {
    return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isAlphabetic(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK) != 0;
}

bool isNumeric(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterOrNumber(char32_t c) {
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::optional<long> wholeNumberValue(char32_t c) {
    const double value = u_getNumericValue(UChar32(c));
    if (value == U_NO_NUMERIC_VALUE || std::floor(value) != value)
        return std::nullopt;
    return long(value);
}

bool isLowercaseCharacter(std::string_view character) {
    std::size_t offset = 0;
    const char32_t first = memory::MemoryText::decodeScalar(character, offset);
    if (offset >= character.size())
        return u_hasBinaryProperty(UChar32(first), UCHAR_LOWERCASE);
    return lowercased(character) == character && uppercased(character) != character;
}

std::string lowercased(std::string_view text) {
    return memory::MemoryText::lowercased(text);
}

std::string uppercased(std::string_view text) {
    const std::u16string source = toUtf16(text);
    std::u16string upper(source.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), std::int32_t(upper.size()),
                                       reinterpret_cast<const UChar*>(source.data()), std::int32_t(source.size()), "",
                                       &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        upper.assign(std::size_t(length), u'\0');
        status = U_ZERO_ERROR;
        length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), length,
                              reinterpret_cast<const UChar*>(source.data()), std::int32_t(source.size()), "", &status);
    }
    if (U_FAILURE(status))
        return std::string(text);
    upper.resize(std::size_t(length));
    return toUtf8(upper);
}

std::string canonical(std::string_view text) {
    if (isAscii(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return std::string(text);
    const std::u16string source = toUtf16(text);
    std::int32_t length = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(source.data()),
                                           std::int32_t(source.size()), nullptr, 0, &status);
    std::u16string composed(std::size_t(length), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, reinterpret_cast<const UChar*>(source.data()), std::int32_t(source.size()),
                     reinterpret_cast<UChar*>(composed.data()), length, &status);
    if (U_FAILURE(status))
        return std::string(text);
    return toUtf8(composed);
}

} // namespace kelvra::UnicodeText
