#pragma once

#include <string_view>
#include <vector>

namespace kelvra {

// The pages of the first-run wizard, in the order they are walked; "before" and "after" compare
// these values.
enum class SetupWizardStep { agents, stack, checkup, account, protect, restore };

// The steps the wizard shows for what it collects, in order; the first is always `agents`.
std::vector<SetupWizardStep> visibleSetupWizardSteps(bool collectsPassword, bool collectsAccount);
// "Agents", "Stack"... as the step rail names them.
std::string_view chipTitle(SetupWizardStep step);

} // namespace kelvra
