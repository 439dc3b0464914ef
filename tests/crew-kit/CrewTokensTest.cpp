#include <gtest/gtest.h>

#include "crew-kit/CrewTokens.h"

namespace kelvra::crew {
namespace {

struct TokenRow {
    const char* name;
    std::string issued;
    std::string presented;
    bool matches;
};

class CrewTokensMatch : public ::testing::TestWithParam<TokenRow> {};

TEST_P(CrewTokensMatch, ComparesWholeTokens) {
    EXPECT_EQ(CrewTokens::matches(GetParam().issued, GetParam().presented), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Rows, CrewTokensMatch,
                         ::testing::Values(TokenRow{"Equal", "a1b2c3", "a1b2c3", true},
                                           TokenRow{"LastByteDiffers", "a1b2c3", "a1b2c4", false},
                                           TokenRow{"Prefix", "a1b2c3", "a1b2", false},
                                           TokenRow{"TrailingZeroBytes", "a1b2", std::string("a1b2\0\0", 6), false},
                                           TokenRow{"EmptyIssuedNeverMatches", "", "", false},
                                           TokenRow{"EmptyPresented", "a1", "", false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra::crew
