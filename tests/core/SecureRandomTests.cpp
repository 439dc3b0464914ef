#include "core/SecureRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace kelvra {
namespace {

class SecureRandomLength : public ::testing::TestWithParam<std::size_t> {};

// Every length is filled whole, up to the end, and draws differ.
TEST_P(SecureRandomLength, DrawsAreWholeAndDiffer) {
    const std::size_t count = GetParam();
    const std::string first = SecureRandom::bytes(count);
    EXPECT_EQ(first.size(), count);
    const std::string text = SecureRandom::hex(count);
    EXPECT_EQ(text.size(), 2 * count);
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }))
        << text;
    if (count >= 8) {
        EXPECT_NE(SecureRandom::bytes(count), first);
        // Not a block of zeros left unfilled at the end.
        EXPECT_NE(first.substr(count - 8), std::string(8, '\0'));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SecureRandomLength, ::testing::Values(0, 1, 16, 1 << 20));

} // namespace
} // namespace kelvra
