#include "Setup/SetupWizardStep.h"

namespace kelvra {

std::vector<SetupWizardStep> visibleSetupWizardSteps(bool collectsPassword, bool collectsAccount) {
    using enum SetupWizardStep;
    if (!collectsPassword)
        return {agents, stack, checkup};
    if (!collectsAccount)
        return {agents, stack, checkup, protect};
    return {agents, stack, checkup, account, protect, restore};
}

std::string_view chipTitle(SetupWizardStep step) {
    switch (step) {
    case SetupWizardStep::agents:
        return "Agents";
    case SetupWizardStep::stack:
        return "Stack";
    case SetupWizardStep::checkup:
        return "Checkup";
    case SetupWizardStep::account:
        return "Account";
    case SetupWizardStep::protect:
        return "Protect";
    case SetupWizardStep::restore:
        return "Restore";
    }
    return {};
}

} // namespace kelvra
