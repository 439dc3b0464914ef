#include "Input/ShortcutAction.h"

#include "core/RawValues.h"

namespace kelvra {

namespace {

struct ActionRow {
    std::string_view rawValue;
    std::string_view title;
    std::string_view icon;
    ShortcutGroup group;
    std::string_view key; // empty: no default chord
    std::uint64_t modifiers;
};

constexpr std::uint64_t cmd = ModifierFlag::command;
constexpr std::uint64_t shift = ModifierFlag::shift;
constexpr std::uint64_t ctrl = ModifierFlag::control;
constexpr std::uint64_t opt = ModifierFlag::option;

constexpr std::array<ActionRow, shortcutActionCount> rows{{
    {"newTab", "New Tab", "plus.square.on.square", ShortcutGroup::workspace, "t", cmd},
    {"newWorkspace", "New Workspace", "plus.rectangle", ShortcutGroup::workspace, "n", cmd},
    {"newPlainTerminal", "New Plain Terminal", "terminal", ShortcutGroup::workspace, "t", cmd | shift},
    {"newBrowserTab", "New Browser Tab", "globe", ShortcutGroup::workspace, "b", cmd | shift},
    {"closePane", "Close Pane", "xmark.rectangle", ShortcutGroup::workspace, "w", cmd},
    {"closeTab", "Close Tab", "xmark.square", ShortcutGroup::workspace, "w", cmd | opt},
    {"nextTab", "Next Tab", "arrow.right.square", ShortcutGroup::workspace, "tab", ctrl},
    {"previousTab", "Previous Tab", "arrow.left.square", ShortcutGroup::workspace, "tab", ctrl | shift},
    {"nextWorkspace", "Next Workspace", "chevron.right.2", ShortcutGroup::workspace, "]", cmd | shift},
    {"previousWorkspace", "Previous Workspace", "chevron.left.2", ShortcutGroup::workspace, "[", cmd | shift},
    {"splitRight", "Split Right", "rectangle.split.2x1", ShortcutGroup::panes, "d", cmd},
    {"splitDown", "Split Down", "rectangle.split.1x2", ShortcutGroup::panes, "d", cmd | shift},
    {"toggleMaximizePane", "Toggle Maximize Pane", "arrow.up.left.and.arrow.down.right", ShortcutGroup::panes,
     "return", cmd | shift},
    {"clearTerminal", "Clear Terminal", "eraser", ShortcutGroup::panes, "k", cmd},
    {"commandHistory", "Command History", "clock.arrow.circlepath", ShortcutGroup::panes, "h", cmd},
    {"toggleFileTree", "Toggle File Tree", "folder", ShortcutGroup::navigate, "b", cmd},
    {"toggleGitReview", "Toggle Git Review", "arrow.triangle.branch", ShortcutGroup::navigate, "g",
     cmd | shift},
    {"openConnections", "Connections", "puzzlepiece.extension", ShortcutGroup::navigate, "m", cmd | shift},
    {"missionControl", "Mission Control", "gauge.with.needle", ShortcutGroup::navigate, "0", cmd},
    {"skills", "Skills", "sparkles.rectangle.stack", ShortcutGroup::navigate, "k", cmd | shift},
    {"dashboard", "Dashboard", "square.grid.2x2", ShortcutGroup::navigate, "", 0},
    {"claudeChat", "Claude Chat", "bubble.left.and.text.bubble.right", ShortcutGroup::navigate, "", 0},
    {"routines", "Routines", "calendar.badge.clock", ShortcutGroup::navigate, "", 0},
    {"plugins", "Plugins", "shippingbox", ShortcutGroup::navigate, "", 0},
    {"openBrowserTab", "Open Browser Tab", "safari", ShortcutGroup::navigate, "", 0},
    {"newClaudeChat", "New Claude Chat", "plus.bubble", ShortcutGroup::navigate, "", 0},
    {"openSwarm", "Open Swarm", "point.3.connected.trianglepath.dotted", ShortcutGroup::navigate, "", 0},
    {"startRace", "Start Race", "flag.checkered", ShortcutGroup::navigate, "", 0},
    {"openPresetWizard", "Open Preset Wizard", "wand.and.stars", ShortcutGroup::navigate, "", 0},
    {"themeChooser", "Show Theme Chooser", "paintpalette", ShortcutGroup::navigate, "", 0},
    {"saveFile", "Save File", "square.and.arrow.down", ShortcutGroup::editing, "s", cmd},
    {"findInPane", "Find in Pane", "magnifyingglass", ShortcutGroup::editing, "f", cmd},
    {"findAndReplace", "Find and Replace in File", "arrow.left.arrow.right", ShortcutGroup::editing, "f",
     cmd | opt},
    {"searchInProject", "Search in Project", "text.magnifyingglass", ShortcutGroup::editing, "f",
     cmd | shift},
    {"findNext", "Find Next", "chevron.down.circle", ShortcutGroup::editing, "g", cmd},
    {"commandSearch", "Command Search", "command", ShortcutGroup::editing, "p", cmd},
    {"improvePrompt", "Improve Prompt", "wand.and.rays", ShortcutGroup::editing, "i", cmd},
    {"askAIInTerminal", "Ask AI in Terminal", "sparkle", ShortcutGroup::editing, "l", cmd},
    {"lockKelvra", "Lock Kelvra", "lock.fill", ShortcutGroup::app, "l", ctrl | cmd},
}};

const ActionRow& row(ShortcutAction action) {
    return rows[std::size_t(action)];
}

} // namespace

const std::array<ShortcutAction, shortcutActionCount>& allShortcutActions() {
    static constexpr auto all = RawValues::allCases<ShortcutAction, shortcutActionCount>();
    return all;
}

std::string_view rawValue(ShortcutAction action) {
    return row(action).rawValue;
}

std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].rawValue == raw)
            return ShortcutAction(i);
    return std::nullopt;
}

std::string_view title(ShortcutAction action) {
    return row(action).title;
}

std::string_view icon(ShortcutAction action) {
    return row(action).icon;
}

ShortcutGroup group(ShortcutAction action) {
    return row(action).group;
}

std::optional<KeyChord> defaultChord(ShortcutAction action) {
    const ActionRow& r = row(action);
    if (r.key.empty())
        return std::nullopt;
    return KeyChord{std::string(r.key), r.modifiers};
}

} // namespace kelvra
