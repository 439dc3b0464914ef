#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Usage/ClaudeUsageMapper.h"
#include "Usage/CodexUsageMapper.h"

namespace kelvra {
namespace {

struct ClaudePlanCase {
    const char* name;
    std::optional<std::string> subscriptionType;
    std::optional<std::string> rateLimitTier;
    std::optional<std::string> plan;
};

class ClaudePlanLabel : public ::testing::TestWithParam<ClaudePlanCase> {};

TEST_P(ClaudePlanLabel, FromSubscriptionAndTier) {
    const auto& row = GetParam();
    const auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    EXPECT_EQ(ClaudeUsageMapper::formatPlan(view(row.subscriptionType), view(row.rateLimitTier)), row.plan);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, ClaudePlanLabel,
    ::testing::Values(ClaudePlanCase{"TierMultiplierAppended", "max", "tier_20x", "Max 20x"},
                      ClaudePlanCase{"FirstMultiplierOnly", "max", "a_5x_b_7x", "Max 5x"},
                      ClaudePlanCase{"UpperCaseXAddsNothing", "max", "tier_20X", "Max"},
                      ClaudePlanCase{"NoTier", "pro", std::nullopt, "Pro"},
                      ClaudePlanCase{"TierWithoutMultiplier", "team", "standard", "Team"},
                      ClaudePlanCase{"TrimmedAndLowered", " \n ENTERPRISE \t", std::nullopt, "Enterprise"},
                      ClaudePlanCase{"UnderscoreKeptInOneWord", "claude_max", std::nullopt, "Claude_max"},
                      ClaudePlanCase{"SeveralSpacesBetweenWords", "team   PLUS", std::nullopt, "Team Plus"},
                      ClaudePlanCase{"NonAsciiFirstLetter", "éLITE", std::nullopt, "Élite"},
                      ClaudePlanCase{"Empty", "", "tier_20x", std::nullopt},
                      ClaudePlanCase{"Blank", " \n", std::nullopt, std::nullopt},
                      ClaudePlanCase{"Absent", std::nullopt, "tier_20x", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct CodexPlanCase {
    const char* name;
    nlohmann::json value;
    std::optional<std::string> plan;
};

class CodexPlanLabel : public ::testing::TestWithParam<CodexPlanCase> {};

TEST_P(CodexPlanLabel, FromPlanType) {
    EXPECT_EQ(CodexUsageMapper::formatPlan(GetParam().value), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, CodexPlanLabel,
    ::testing::Values(CodexPlanCase{"ProLite", "prolite", "Pro 5x"},
                      CodexPlanCase{"ProInCapitals", " PRO ", "Pro 20x"},
                      CodexPlanCase{"Plus", "plus", "Plus"},
                      CodexPlanCase{"UnderscoresSplitWords", "__business_TEAM_", "Business Team"},
                      CodexPlanCase{"UnderscoresOnlyGiveAnEmptyLabel", "___", ""},
                      CodexPlanCase{"Number", 5, std::nullopt}, CodexPlanCase{"Blank", "  ", std::nullopt},
                      CodexPlanCase{"Null", nullptr, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
