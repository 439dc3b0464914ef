#include "AppModel/AppModal.h"

namespace kelvra {

std::string AppModal::id() const {
    struct Name {
        std::string operator()(const NewWorktree&) const { return "newWorktree"; }
        std::string operator()(const CreateWorktree&) const { return "createWorktree"; }
        std::string operator()(const PromptImprover&) const { return "promptImprover"; }
        std::string operator()(const RecycleReview& review) const { return "recycleReview-" + review.paneID.toString(); }
        std::string operator()(const PresetWizard&) const { return "presetWizard"; }
        std::string operator()(const SetupWizard&) const { return "setupWizard"; }
        std::string operator()(const ThemeChooser&) const { return "themeChooser"; }
        std::string operator()(const WhatsNew&) const { return "whatsNew"; }
    };
    return std::visit(Name{}, m_value);
}

} // namespace kelvra
