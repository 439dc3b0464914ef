#include "core/TextTrim.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>

using namespace kelvra;

namespace {

std::string utf8(char32_t c) {
    char buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, UChar32(c));
    return std::string(buffer, length);
}

} // namespace

// The memory notes were trimmed with ICU's character properties; core's tables must agree with
// them on every scalar, or a note would read differently after the move.
TEST(TextTrimUnicode, AgreesWithIcuOnEveryScalar) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string text = utf8(c);
        const bool whiteSpace = u_isUWhiteSpace(UChar32(c));
        const bool spaceOrTab = c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
        ASSERT_EQ(TextTrim::whitespaceAndNewlines(text).empty(), whiteSpace)
            << std::hex << "U+" << unsigned(c);
        ASSERT_EQ(TextTrim::spacesAndTabs(text).empty(), spaceOrTab) << std::hex << "U+" << unsigned(c);
    }
}
