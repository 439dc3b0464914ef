#include "Input/ReservedShortcuts.h"
#include "Input/ShortcutAction.h"
#include "Input/ShortcutOwner.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvra {
namespace {

using namespace ModifierFlag;

struct ExpectedAction {
    const char* raw;
    const char* title;
    ShortcutGroup group;
    const char* shownAs; // "" when the action ships unbound
};

// The whole table as the menus and the keyboard page list it.
const std::vector<ExpectedAction> expectedActions{
    {"newTab", "New Tab", ShortcutGroup::workspace, "Ctrl+T"},
    {"newWorkspace", "New Workspace", ShortcutGroup::workspace, "Ctrl+N"},
    {"newPlainTerminal", "New Plain Terminal", ShortcutGroup::workspace, "Ctrl+Shift+T"},
    {"newBrowserTab", "New Browser Tab", ShortcutGroup::workspace, "Ctrl+Shift+B"},
    {"closePane", "Close Pane", ShortcutGroup::workspace, "Ctrl+W"},
    {"closeTab", "Close Tab", ShortcutGroup::workspace, "Ctrl+Alt+W"},
    {"nextTab", "Next Tab", ShortcutGroup::workspace, "Meta+Tab"},
    {"previousTab", "Previous Tab", ShortcutGroup::workspace, "Meta+Shift+Tab"},
    {"nextWorkspace", "Next Workspace", ShortcutGroup::workspace, "Ctrl+Shift+]"},
    {"previousWorkspace", "Previous Workspace", ShortcutGroup::workspace, "Ctrl+Shift+["},
    {"splitRight", "Split Right", ShortcutGroup::panes, "Ctrl+D"},
    {"splitDown", "Split Down", ShortcutGroup::panes, "Ctrl+Shift+D"},
    {"toggleMaximizePane", "Toggle Maximize Pane", ShortcutGroup::panes, "Ctrl+Shift+Return"},
    {"clearTerminal", "Clear Terminal", ShortcutGroup::panes, "Ctrl+K"},
    {"commandHistory", "Command History", ShortcutGroup::panes, "Ctrl+H"},
    {"toggleFileTree", "Toggle File Tree", ShortcutGroup::navigate, "Ctrl+B"},
    {"toggleGitReview", "Toggle Git Review", ShortcutGroup::navigate, "Ctrl+Shift+G"},
    {"openConnections", "Connections", ShortcutGroup::navigate, "Ctrl+Shift+M"},
    {"missionControl", "Mission Control", ShortcutGroup::navigate, "Ctrl+0"},
    {"skills", "Skills", ShortcutGroup::navigate, "Ctrl+Shift+K"},
    {"dashboard", "Dashboard", ShortcutGroup::navigate, ""},
    {"claudeChat", "Claude Chat", ShortcutGroup::navigate, ""},
    {"routines", "Routines", ShortcutGroup::navigate, ""},
    {"plugins", "Plugins", ShortcutGroup::navigate, ""},
    {"openBrowserTab", "Open Browser Tab", ShortcutGroup::navigate, ""},
    {"newClaudeChat", "New Claude Chat", ShortcutGroup::navigate, ""},
    {"openSwarm", "Open Swarm", ShortcutGroup::navigate, ""},
    {"startRace", "Start Race", ShortcutGroup::navigate, ""},
    {"openPresetWizard", "Open Preset Wizard", ShortcutGroup::navigate, ""},
    {"themeChooser", "Show Theme Chooser", ShortcutGroup::navigate, ""},
    {"saveFile", "Save File", ShortcutGroup::editing, "Ctrl+S"},
    {"findInPane", "Find in Pane", ShortcutGroup::editing, "Ctrl+F"},
    {"findAndReplace", "Find and Replace in File", ShortcutGroup::editing, "Ctrl+Alt+F"},
    {"searchInProject", "Search in Project", ShortcutGroup::editing, "Ctrl+Shift+F"},
    {"findNext", "Find Next", ShortcutGroup::editing, "Ctrl+G"},
    {"commandSearch", "Command Search", ShortcutGroup::editing, "Ctrl+P"},
    {"improvePrompt", "Improve Prompt", ShortcutGroup::editing, "Ctrl+I"},
    {"askAIInTerminal", "Ask AI in Terminal", ShortcutGroup::editing, "Ctrl+L"},
    {"lockKelvra", "Lock Kelvra", ShortcutGroup::app, "Meta+Ctrl+L"},
};

TEST(ShortcutActionTest, TableInOrderWithDefaultChords) {
    ASSERT_EQ(allShortcutActions().size(), expectedActions.size());
    for (std::size_t i = 0; i < expectedActions.size(); ++i) {
        const ShortcutAction action = allShortcutActions()[i];
        const ExpectedAction& expected = expectedActions[i];
        EXPECT_EQ(rawValue(action), expected.raw);
        EXPECT_EQ(shortcutActionFromRawValue(expected.raw), action);
        EXPECT_EQ(title(action), expected.title);
        EXPECT_EQ(group(action), expected.group) << expected.raw;
        const auto chord = defaultChord(action);
        EXPECT_EQ(chord ? chord->displayText().toStdString() : std::string(), expected.shownAs)
            << expected.raw;
    }
}

TEST(ShortcutActionTest, DefaultChordsKeepTheStoredBits) {
    EXPECT_EQ(defaultChord(ShortcutAction::lockKelvra), (KeyChord{"l", 0x140000}));
    EXPECT_EQ(defaultChord(ShortcutAction::previousTab), (KeyChord{"tab", 0x60000}));
    EXPECT_EQ(defaultChord(ShortcutAction::closeTab), (KeyChord{"w", 0x180000}));
    EXPECT_EQ(defaultChord(ShortcutAction::toggleMaximizePane), (KeyChord{"return", 0x120000}));
}

TEST(ShortcutActionTest, RawValuesAreExact) {
    EXPECT_FALSE(shortcutActionFromRawValue("NewTab"));
    EXPECT_FALSE(shortcutActionFromRawValue("newTab "));
    EXPECT_EQ(shortcutGroupFromRawValue("editing"), ShortcutGroup::editing);
    EXPECT_FALSE(shortcutGroupFromRawValue("edit"));
}

TEST(ReservedShortcutsTest, TwelveEntriesInOrder) {
    std::vector<std::string> titles;
    std::vector<std::string> displays;
    for (const auto& entry : ReservedShortcuts::entries()) {
        titles.push_back(entry.title);
        displays.push_back(entry.display.toStdString());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Quit Kelvra", "Settings", "Hide Kelvra", "Hide Others",
                                                "Minimize", "Tab 1–8 · Last Tab", "Copy", "Paste", "Cut",
                                                "Select All", "Undo", "Redo"}));
    EXPECT_EQ(displays, (std::vector<std::string>{"Ctrl+Q", "Ctrl+,", "Meta+Ctrl+H", "Ctrl+Alt+H", "Ctrl+M",
                                                  "Ctrl+1 … Ctrl+9", "Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+A",
                                                  "Ctrl+Z", "Ctrl+Shift+Z"}));
}

TEST(ReservedShortcutsTest, ByChordHoldsEveryChordOfEveryEntry) {
    EXPECT_EQ(ReservedShortcuts::byChord().size(), 20u);
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_EQ(ReservedShortcuts::titleFor({std::string(1, digit), command}), "Tab 1–8 · Last Tab");
    // Command+H is the command history's default; only Control+Command+H hides the app.
    EXPECT_FALSE(ReservedShortcuts::titleFor({"h", command}));
    EXPECT_EQ(ReservedShortcuts::titleFor({"h", control | command}), "Hide Kelvra");
    // Comparison is exact: an extra bit makes another chord.
    EXPECT_FALSE(ReservedShortcuts::titleFor({"q", command | shift}));
}

struct ConflictRow {
    const char* name;
    ShortcutOwner owner;
    KeyChord chord;
    const char* message;
};

class ConflictMessageTest : public testing::TestWithParam<ConflictRow> {};

TEST_P(ConflictMessageTest, NamesTheOwner) {
    EXPECT_EQ(GetParam().owner.conflictMessage(GetParam().chord).toStdString(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Owners, ConflictMessageTest,
                         testing::Values(ConflictRow{"Reserved",
                                                     ShortcutOwner::forReserved("Quit Kelvra"),
                                                     {"q", command},
                                                     "Ctrl+Q is reserved for Quit Kelvra"},
                                         ConflictRow{"Action",
                                                     ShortcutOwner::forAction(ShortcutAction::newTab),
                                                     {"e", command},
                                                     "Ctrl+E is taken by New Tab"},
                                         ConflictRow{"AssistantBar",
                                                     ShortcutOwner::forAssistantBar(),
                                                     {" ", control},
                                                     "Meta+Space toggles the Kesta bar"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
