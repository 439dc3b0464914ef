#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Input/KeyChord.h"
#include "Input/ShortcutGroup.h"

namespace kelvra {

// The rebindable actions of the application, in the fixed order of menus, the keyboard page and
// every scan over them (the first action wins a contested chord). The raw value is the case name
// and the member name of the action's entry in the settings' shortcut overrides.
enum class ShortcutAction {
    newTab,
    newWorkspace,
    newPlainTerminal,
    newBrowserTab,
    closePane,
    closeTab,
    nextTab,
    previousTab,
    nextWorkspace,
    previousWorkspace,
    splitRight,
    splitDown,
    toggleMaximizePane,
    clearTerminal,
    commandHistory,
    toggleFileTree,
    toggleGitReview,
    openConnections,
    missionControl,
    skills,
    dashboard,
    claudeChat,
    routines,
    plugins,
    openBrowserTab,
    newClaudeChat,
    openSwarm,
    startRace,
    openPresetWizard,
    themeChooser,
    saveFile,
    findInPane,
    findAndReplace,
    searchInProject,
    findNext,
    commandSearch,
    improvePrompt,
    askAIInTerminal,
    lockKelvra,
};

inline constexpr std::size_t shortcutActionCount = 39;

const std::array<ShortcutAction, shortcutActionCount>& allShortcutActions();
std::string_view rawValue(ShortcutAction action);
// Exactly the 39 raw values; any other text gives none.
std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw);
// Menu and settings text ("New Tab").
std::string_view title(ShortcutAction action);
// The symbol name of the action's icon.
std::string_view icon(ShortcutAction action);
ShortcutGroup group(ShortcutAction action);
// None for the ten actions that ship unbound.
std::optional<KeyChord> defaultChord(ShortcutAction action);

} // namespace kelvra
