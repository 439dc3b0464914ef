#include "core/Utf8.h"

#include <gtest/gtest.h>

using namespace kelvra;

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, WellFormedOnly) {
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(toValidUtf8(GetParam().bytes), GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Validity,
    ::testing::Values(Utf8Case{"Empty", "", true}, Utf8Case{"LongAscii", std::string(37, 'a'), true},
                      Utf8Case{"AccentAfterAsciiWord", "abcdefgh\xC3\xA9", true},
                      Utf8Case{"FourByte", "\xF0\x9F\x98\x80", true}, Utf8Case{"LoneContinuation", "ab\x80", false},
                      Utf8Case{"Truncated", "\xE2\x82", false}, Utf8Case{"Overlong", "\xC0\xAF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false}, Utf8Case{"PastMax", "\xF4\x90\x80\x80", false},
                      Utf8Case{"InvalidAfterEightAscii", "abcdefgh\xFF", false}),
    [](const auto& row) { return std::string(row.param.name); });
