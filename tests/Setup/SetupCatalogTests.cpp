#include "Setup/SetupCatalog.h"
#include "Setup/SetupWizardStep.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(SetupCatalogTest, InternalStepOnlyWhenOffered) {
    const auto on = SetupCatalog::steps(true);
    const auto off = SetupCatalog::steps(false);
    EXPECT_EQ(on.size(), 24u);
    EXPECT_EQ(off.size(), 23u);
    for (const auto& step : off)
        EXPECT_NE(step.id, SetupStepID::quennmarkToken);
}

TEST(SetupCatalogTest, StepsInIdentifierOrderGroupedByTrack) {
    const auto steps = SetupCatalog::steps(true);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].id, allSetupStepIDs()[i]);
        if (i > 0) {
            EXPECT_LE(steps[i - 1].track, steps[i].track);
        }
    }
    EXPECT_EQ(steps[3].title, "Claude Code CLI");
    EXPECT_EQ(steps[12].title, "Kimi Code login");
    EXPECT_EQ(rawValue(SetupStepID::ollamaRuntime), "ollama");
    EXPECT_EQ(setupStepIDFromRawValue("opencode-login"), SetupStepID::openCodeLogin);
}

// The wizard shows only what it collects: no password step once one is stored, no account or
// restore step without the account service.
TEST(SetupWizardSteps, VisibleStepsFollowWhatTheWizardCollects) {
    using enum SetupWizardStep;
    EXPECT_EQ(visibleSetupWizardSteps(false, false), (std::vector{agents, stack, checkup}));
    EXPECT_EQ(visibleSetupWizardSteps(false, true), (std::vector{agents, stack, checkup}));
    EXPECT_EQ(visibleSetupWizardSteps(true, false), (std::vector{agents, stack, checkup, protect}));
    EXPECT_EQ(visibleSetupWizardSteps(true, true), (std::vector{agents, stack, checkup, account, protect, restore}));
    EXPECT_EQ(chipTitle(protect), "Protect");
}

} // namespace
} // namespace kelvra
