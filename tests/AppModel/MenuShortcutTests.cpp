// Menu shortcuts and hints follow the settings: overrides, the unassigned marker, actions without
// a default and a chord the Kesta bar holds.
#include "AppModelFixture.h"

namespace kelvra {
namespace {

struct MenuShortcutRow {
    std::string name;
    ShortcutAction action;
    std::map<std::string, KeyChord> overrides;
    AssistantShortcut bar;
    std::optional<QString> menu; // portable text of the menu shortcut
    std::optional<QString> hint;
};

class MenuShortcut : public test::AppModelTest, public testing::WithParamInterface<MenuShortcutRow> {};

TEST_P(MenuShortcut, FollowsTheSettings) {
    const MenuShortcutRow& row = GetParam();
    AppSettings settings = model->settings();
    settings.shortcutOverrides = row.overrides;
    settings.assistantBarShortcut = row.bar;
    model->setSettings(settings);

    const auto menu = model->menuShortcut(row.action);
    ASSERT_EQ(menu.has_value(), row.menu.has_value());
    if (menu) {
        EXPECT_EQ(menu->toString(QKeySequence::PortableText), *row.menu);
    }
    EXPECT_EQ(model->shortcutHint(row.action), row.hint);
}

using namespace ModifierFlag;
const AssistantShortcut defaultBar{};

INSTANTIATE_TEST_SUITE_P(
    AppModel, MenuShortcut,
    testing::Values(
        MenuShortcutRow{"DefaultChord", ShortcutAction::newPlainTerminal, {}, defaultBar, "Ctrl+Shift+T", "Ctrl+Shift+T"},
        MenuShortcutRow{"ControlIsMeta", ShortcutAction::previousTab, {}, defaultBar, "Meta+Shift+Tab", "Meta+Shift+Tab"},
        MenuShortcutRow{"NoDefault", ShortcutAction::dashboard, {}, defaultBar, std::nullopt, std::nullopt},
        MenuShortcutRow{"Override", ShortcutAction::dashboard, {{"dashboard", {"y", option | command}}}, defaultBar,
                        "Ctrl+Alt+Y", "Ctrl+Alt+Y"},
        MenuShortcutRow{"BareFunctionKey", ShortcutAction::dashboard, {{"dashboard", {"f5", 0}}}, defaultBar, "F5",
                        "F5"},
        MenuShortcutRow{"Unassigned", ShortcutAction::newTab, {{"newTab", {"", 0}}}, defaultBar, std::nullopt,
                        std::nullopt},
        MenuShortcutRow{"KestaBarKeepsItsChord", ShortcutAction::newTab, {}, AssistantShortcut{"t", command},
                        std::nullopt, "Ctrl+T"},
        MenuShortcutRow{"SameKeyOtherModifiers", ShortcutAction::newTab, {}, AssistantShortcut{"t", command | shift},
                        "Ctrl+T", "Ctrl+T"}),
    [](const testing::TestParamInfo<MenuShortcutRow>& row) { return row.param.name; });

} // namespace
} // namespace kelvra
