#include "Integrations/InternalIntegrations.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct ResolveRow {
    const char* name;
    std::optional<std::string> bundle;
    std::optional<std::string> internal; // KELVRA_INTERNAL, none: unset
    bool testRun;
    bool on;
};

class InternalIntegrationsResolveTest : public testing::TestWithParam<ResolveRow> {};

TEST_P(InternalIntegrationsResolveTest, Decides) {
    std::map<std::string, std::string> environment{{"PATH", "/usr/bin"}};
    if (GetParam().internal)
        environment["KELVRA_INTERNAL"] = *GetParam().internal;
    EXPECT_EQ(InternalIntegrations::resolve(GetParam().bundle, environment, GetParam().testRun),
              GetParam().on);
}

const std::string release = "com.marquelint.KelvraIDE";
const std::string dev = "com.marquelint.KelvraIDEDev";
const std::string other = "org.example.Other";

INSTANTIATE_TEST_SUITE_P(
    Cases, InternalIntegrationsResolveTest,
    testing::Values(ResolveRow{"ReleaseIgnoresOne", release, "1", true, false},
                    ResolveRow{"ReleaseIgnoresTestRun", release, std::nullopt, true, false},
                    ResolveRow{"Development", dev, std::nullopt, false, true},
                    ResolveRow{"DevelopmentSwitchedOff", dev, "0", false, false},
                    ResolveRow{"ZeroBeatsTestRun", dev, "0", true, false},
                    ResolveRow{"OtherValueDecidesNothing", dev, "true", false, true},
                    ResolveRow{"OneWithBlankDecidesNothing", other, " 1", false, false},
                    ResolveRow{"OtherBuildSwitchedOn", other, "1", false, true},
                    ResolveRow{"OtherBuild", other, std::nullopt, false, false},
                    ResolveRow{"OtherBuildTestRun", other, std::nullopt, true, true},
                    ResolveRow{"OtherBuildOtherValueTestRun", other, "yes", true, true},
                    ResolveRow{"NoBuildSwitchedOn", std::nullopt, "1", false, true},
                    ResolveRow{"NoBuild", std::nullopt, std::nullopt, false, false},
                    ResolveRow{"NoBuildTestRun", std::nullopt, std::nullopt, true, true},
                    ResolveRow{"NoBuildSwitchedOffTestRun", std::nullopt, "0", true, false},
                    ResolveRow{"CaseMatters", std::string("com.marquelint.kelvraidedev"), std::nullopt, false,
                               false},
                    ResolveRow{"EmptyValueDecidesNothing", dev, "", false, true}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
