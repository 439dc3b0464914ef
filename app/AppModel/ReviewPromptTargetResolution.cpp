#include "AppModel/ReviewPromptTargetResolution.h"

namespace kelvra {

ReviewPromptTargetResolution ReviewPromptTargetResolution::choose(const std::vector<PromptTarget>& targets) {
    Choose choice;
    for (const PromptTarget& target : targets) {
        if (target.isAgent)
            choice.targets.push_back(target);
    }
    return {std::move(choice)};
}

} // namespace kelvra
