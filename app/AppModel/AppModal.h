#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <variant>

#include "AppModel/PromptImproverSeed.h"
#include "AppModel/RecycleDraft.h"
#include "core/Uuid.h"

namespace kelvra {

// The one modal sheet over the main window, kept in AppModel::activeModal. Anyone opens a sheet by
// writing a case; the root view presents a new sheet only when id() changes, so replacing a modal
// by another of the same case updates the sheet on screen.
class AppModal final {
public:
    struct NewWorktree {
        Uuid originPaneID;
        std::string cwd;
        bool operator==(const NewWorktree&) const = default;
    };
    struct CreateWorktree {
        Uuid tabID;
        std::string cwd;
        std::optional<std::string> baseRef;
        bool operator==(const CreateWorktree&) const = default;
    };
    struct PromptImprover {
        Uuid paneID;
        std::optional<PromptImproverSeed> seed; // none when opened by hand
        bool operator==(const PromptImprover&) const = default;
    };
    struct RecycleReview {
        Uuid paneID;
        RecycleDraft draft;
        bool operator==(const RecycleReview&) const = default;
    };
    struct PresetWizard {
        bool operator==(const PresetWizard&) const = default;
    };
    struct SetupWizard {
        bool operator==(const SetupWizard&) const = default;
    };
    struct ThemeChooser {
        bool operator==(const ThemeChooser&) const = default;
    };
    struct WhatsNew {
        bool operator==(const WhatsNew&) const = default;
    };
    using Case = std::variant<NewWorktree, CreateWorktree, PromptImprover, RecycleReview, PresetWizard, SetupWizard,
                              ThemeChooser, WhatsNew>;

    template <class T>
        requires std::constructible_from<Case, T>
    AppModal(T value) : m_value(std::move(value)) {} // NOLINT: every case is a modal

    const Case& value() const { return m_value; }
    template <class T> const T* as() const { return std::get_if<T>(&m_value); }

    // The case's name ("newWorktree", "promptImprover", …); a recycle review's also carries its
    // pane: "recycleReview-<UUID>".
    std::string id() const;

    bool operator==(const AppModal&) const = default;

private:
    Case m_value;
};

} // namespace kelvra
