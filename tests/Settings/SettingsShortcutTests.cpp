#include "Settings/AppSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace ModifierFlag;
using Overrides = std::map<std::string, KeyChord>;

struct SanitizeRow {
    const char* name;
    Overrides raw;
    Overrides kept;
};

class SanitizeOverridesTest : public testing::TestWithParam<SanitizeRow> {};

TEST_P(SanitizeOverridesTest, KeepsWhatTheSettingsMayHold) {
    EXPECT_EQ(AppSettings::sanitizedShortcutOverrides(GetParam().raw), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Overrides, SanitizeOverridesTest,
    testing::Values(
        SanitizeRow{"ShiftAloneDropped", {{"dashboard", {"a", shift}}}, {}},
        SanitizeRow{"NoModifierDropped", {{"dashboard", {"a", 0}}}, {}},
        SanitizeRow{"FunctionKeyNeedsNoModifier", {{"dashboard", {"f5", 0}}}, {{"dashboard", {"f5", 0}}}},
        SanitizeRow{"F13Dropped", {{"dashboard", {"f13", command}}}, {}},
        SanitizeRow{"InvalidKeyDropped", {{"dashboard", {"escape", command}}}, {}},
        SanitizeRow{
            "UnassignedKeptWithZeroModifiers", {{"newTab", {"", command | shift}}}, {{"newTab", {"", 0}}}},
        SanitizeRow{"EqualToOwnDefaultDropped", {{"newTab", {"t", command}}}, {}},
        SanitizeRow{"ReservedDropped", {{"dashboard", {"q", command}}}, {}},
        SanitizeRow{"TabNumberReservedDropped", {{"dashboard", {"4", command}}}, {}},
        SanitizeRow{"UnknownActionDropped", {{"newTabs", {"e", command}}}, {}},
        SanitizeRow{"FirstActionWinsAContestedChord",
                    {{"newTab", {"e", command}}, {"splitRight", {"e", command}}},
                    {{"newTab", {"e", command}}}},
        SanitizeRow{"DefaultInUseIsNotShadowed", {{"splitRight", {"t", command}}}, {}},
        SanitizeRow{"DefaultOfUnassignedActionIsFree",
                    {{"newTab", {"", 0}}, {"splitRight", {"t", command}}},
                    {{"newTab", {"", 0}}, {"splitRight", {"t", command}}}},
        SanitizeRow{"DefaultOfMovedActionIsFree",
                    {{"newTab", {"e", command}}, {"splitRight", {"t", command}}},
                    {{"newTab", {"e", command}}, {"splitRight", {"t", command}}}},
        SanitizeRow{"UnboundActionTakesDefaultInUse", {{"dashboard", {"d", command | shift}}}, {}},
        SanitizeRow{"ExtraModifierBitsKept",
                    {{"dashboard", {"e", command | 0x10000}}},
                    {{"dashboard", {"e", command | 0x10000}}}},
        // toggleFileTree loses Ctrl+D to splitRight's default, so it keeps its own default
        // Ctrl+B, which skills may then not take.
        SanitizeRow{"RemovalsAreSeenByLaterActions",
                    {{"toggleFileTree", {"d", command}}, {"skills", {"b", command}}},
                    {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AppSettingsShortcutTest, ChordInForce) {
    AppSettings settings;
    EXPECT_FALSE(settings.chord(ShortcutAction::dashboard));
    EXPECT_EQ(settings.chord(ShortcutAction::newTab), (KeyChord{"t", command}));
    settings.shortcutOverrides = {{"dashboard", {"d", command | shift}}, {"newTab", {"", 0}}};
    EXPECT_EQ(settings.chord(ShortcutAction::dashboard), (KeyChord{"d", command | shift}));
    EXPECT_FALSE(settings.chord(ShortcutAction::newTab));
    EXPECT_TRUE(settings.isShortcutCustomized(ShortcutAction::newTab));
    EXPECT_FALSE(settings.isShortcutCustomized(ShortcutAction::splitDown));
}

TEST(AppSettingsShortcutTest, OverrideEqualToDefaultIsNotCustomizedAfterLoad) {
    const auto settings = AppSettings::fromJson(
        Json::parse(R"({"shortcutOverrides":{"newTab":{"key":"t","modifiers":1048576}}})"));
    EXPECT_FALSE(settings.isShortcutCustomized(ShortcutAction::newTab));
}

TEST(AppSettingsShortcutTest, OwnerLookupOrder) {
    AppSettings settings;
    // Reserved first, whatever is excluded.
    auto owner = settings.shortcutOwner({"q", command}, ShortcutAction::newTab);
    ASSERT_TRUE(owner);
    EXPECT_EQ(*owner, ShortcutOwner::forReserved("Quit Kelvra"));
    // Then the Kesta bar, before an action that has the same chord.
    settings.assistantBarShortcut = {"t", command};
    EXPECT_EQ(settings.shortcutOwner({"t", command}), ShortcutOwner::forAssistantBar());
    settings.assistantBarShortcut = {};
    EXPECT_EQ(settings.shortcutOwner({" ", control}), ShortcutOwner::forAssistantBar());
    // Then the first action whose chord in force it is.
    EXPECT_EQ(settings.shortcutOwner({"t", command}), ShortcutOwner::forAction(ShortcutAction::newTab));
    EXPECT_FALSE(settings.shortcutOwner({"t", command}, ShortcutAction::newTab));
    settings.shortcutOverrides = {{"newTab", {"", 0}}, {"dashboard", {"t", command}}};
    EXPECT_EQ(settings.shortcutOwner({"t", command}), ShortcutOwner::forAction(ShortcutAction::dashboard));
    // Unassigned and unbound actions own nothing.
    EXPECT_FALSE(settings.shortcutOwner({"", 0}));
    EXPECT_FALSE(settings.shortcutOwner({"t", command | shift | option}));
}

TEST(AppSettingsShortcutTest, ConflictMessageForOwner) {
    const AppSettings settings;
    const KeyChord chord{"d", command};
    const auto owner = settings.shortcutOwner(chord, ShortcutAction::dashboard);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->conflictMessage(chord).toStdString(), "Ctrl+D is taken by Split Right");
}

} // namespace
} // namespace kelvra
