// The keyboard page's decisions: filtering, the rows, recording and resetting chords and the
// two-press reset of everything, with settings.json read back after changes.
#include "KeyboardPageFixture.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using namespace ModifierFlag;
using test::KeyboardPageTest;

KeyChord chord(const char* key, std::uint64_t modifiers) {
    return KeyChord{key, modifiers};
}
const KeyChord unassigned{"", 0};

std::vector<QString> visibleTitles(const KeyboardSettingsModel& page) {
    std::vector<QString> titles;
    for (const ShortcutSection& section : page.sections())
        for (const ShortcutRowSpec& row : section.rows)
            titles.push_back(row.title);
    return titles;
}

// ---- Filtering ----

struct FilterRow {
    std::string name;
    QString filter;
    std::map<std::string, KeyChord> overrides;
    AssistantShortcut bar;
    std::vector<ShortcutGroup> groups;
    std::vector<QString> titles; // empty with groups set: not checked
    bool reserved;
};

class KeyboardFilter : public KeyboardPageTest, public testing::WithParamInterface<FilterRow> {};

TEST_P(KeyboardFilter, ShowsTheMatchingGroupsAndRows) {
    const FilterRow& row = GetParam();
    setShortcuts(row.overrides, row.bar);
    page->setFilter(row.filter);
    EXPECT_EQ(page->visibleGroups(), row.groups);
    if (!row.titles.empty() || row.groups.empty()) {
        EXPECT_EQ(visibleTitles(*page), row.titles);
    }
    EXPECT_EQ(page->showsReserved(), row.reserved);
}

const std::vector<ShortcutGroup> allGroups{ShortcutGroup::workspace, ShortcutGroup::panes, ShortcutGroup::navigate,
                                           ShortcutGroup::editing, ShortcutGroup::app};

INSTANTIATE_TEST_SUITE_P(
    KeyboardPage, KeyboardFilter,
    testing::Values(
        FilterRow{"OnlySpacesIsNoFilter", "  \t ", {}, {}, allGroups, {}, true},
        FilterRow{"TitlesCaseInsensitive",
                  "tab",
                  {},
                  {},
                  {ShortcutGroup::workspace, ShortcutGroup::navigate},
                  {"New Tab", "New Browser Tab", "Close Tab", "Next Tab", "Previous Tab", "Open Browser Tab"},
                  false},
        FilterRow{"ChordText", "ctrl+k", {}, {}, {ShortcutGroup::panes}, {"Clear Terminal"}, false},
        FilterRow{"ChordTextWithShift", " Ctrl+Shift+K ", {}, {}, {ShortcutGroup::navigate}, {"Skills"}, false},
        FilterRow{"KestaRowAlone", "kesta", {}, {}, {ShortcutGroup::app}, {"Toggle Kesta Bar"}, false},
        FilterRow{"KestaRowByItsChord",
                  "alt+k",
                  {},
                  AssistantShortcut{"k", option},
                  {ShortcutGroup::app},
                  {"Toggle Kesta Bar"},
                  false},
        FilterRow{"LockWithoutKestaRow", "lock", {}, {}, {ShortcutGroup::app}, {"Lock Kelvra"}, false},
        FilterRow{"UnassignedChordDoesNotMatch", "ctrl+t", {{"newTab", unassigned}}, {}, {}, {}, false},
        FilterRow{"OverrideChordMatches",
                  "alt+y",
                  {{"dashboard", chord("y", option | command)}},
                  {},
                  {ShortcutGroup::navigate},
                  {"Dashboard"},
                  false},
        FilterRow{"NothingMatches", "zzz", {}, {}, {}, {}, false}),
    [](const testing::TestParamInfo<FilterRow>& row) { return row.param.name; });

TEST_F(KeyboardPageTest, EveryActionAndTheKestaRowShowWithoutFilter) {
    const auto sections = page->sections();
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(visibleTitles(*page).size(), shortcutActionCount + 1);
    const ShortcutSection& app = sections.back();
    ASSERT_EQ(app.rows.size(), 2u);
    EXPECT_EQ(app.rows[0].title, "Toggle Kesta Bar");
    EXPECT_TRUE(app.rows[0].anchor.isEmpty());
    EXPECT_EQ(app.rows[1].anchor, "shortcut-lockKelvra");
}

// ---- Customized count and rows ----

struct CountRow {
    std::string name;
    std::map<std::string, KeyChord> overrides;
    AssistantShortcut bar;
    int count;
};

class KeyboardCount : public KeyboardPageTest, public testing::WithParamInterface<CountRow> {};

TEST_P(KeyboardCount, CountsOverridesAndAChangedKestaShortcut) {
    setShortcuts(GetParam().overrides, GetParam().bar);
    EXPECT_EQ(page->customizedCount(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    KeyboardPage, KeyboardCount,
    testing::Values(CountRow{"Defaults", {}, {}, 0}, CountRow{"UnassignedMarker", {{"newTab", unassigned}}, {}, 1},
                    CountRow{"KestaOnly", {}, AssistantShortcut{"k", option}, 1},
                    CountRow{"KestaSameKeyOtherModifiers", {}, AssistantShortcut{" ", control | shift}, 1},
                    CountRow{"Both",
                             {{"newTab", unassigned}, {"dashboard", chord("y", option | command)}},
                             AssistantShortcut{"k", option},
                             3}),
    [](const testing::TestParamInfo<CountRow>& row) { return row.param.name; });

TEST_F(KeyboardPageTest, AnActionSharingTheKestaChordCarriesTheWarning) {
    setShortcuts({}, AssistantShortcut{"t", command});
    const ShortcutRowSpec newTab = page->actionRow(ShortcutAction::newTab);
    EXPECT_EQ(newTab.note, "the Kesta bar owns this chord — menu only until one of them changes");
    EXPECT_TRUE(newTab.noteIsWarning);
    EXPECT_EQ(newTab.chord, chord("t", command));
    EXPECT_EQ(page->assistantRow().chord, chord("t", command));
    EXPECT_FALSE(page->actionRow(ShortcutAction::newPlainTerminal).note.has_value());

    const ShortcutRowSpec bar = page->assistantRow();
    EXPECT_EQ(bar.note, "works app-wide while Kelvra is focused · needs one of Meta, Alt or Ctrl");
    EXPECT_FALSE(bar.noteIsWarning);
    EXPECT_FALSE(bar.allowsUnassign);
    EXPECT_TRUE(bar.isCustomized);
    EXPECT_EQ(bar.defaultChord, chord(" ", control));
}

// ---- Recording for an action ----

struct RecordRow {
    std::string name;
    ShortcutAction action;
    std::map<std::string, KeyChord> overrides;
    std::optional<KeyChord> chord;
    std::optional<QString> message;
    std::map<std::string, KeyChord> after;
};

class KeyboardRecord : public KeyboardPageTest, public testing::WithParamInterface<RecordRow> {};

TEST_P(KeyboardRecord, BindsRemovesOrRefuses) {
    const RecordRow& row = GetParam();
    setShortcuts(row.overrides);
    QSignalSpy assignments(app.get(), &AppModel::settingsChanged);
    EXPECT_EQ(page->record(row.chord, row.action), row.message);
    EXPECT_EQ(app->settings().shortcutOverrides, row.after);
    // A refusal assigns nothing; a change assigns the settings once.
    EXPECT_EQ(assignments.count(), row.message ? 0 : 1);

    Json expected = Json::object();
    for (const auto& [name, value] : row.after)
        expected[name] = value.toJson();
    savedSettingsOnce([&](const Json& saved) { return saved.value("shortcutOverrides", Json::object()) == expected; });
}

INSTANTIATE_TEST_SUITE_P(
    KeyboardPage, KeyboardRecord,
    testing::Values(
        RecordRow{"RemovalLeavesMarkerOverDefault", ShortcutAction::newTab, {}, std::nullopt, std::nullopt,
                  {{"newTab", unassigned}}},
        RecordRow{"RemovalWithoutDefaultDropsEntry", ShortcutAction::dashboard,
                  {{"dashboard", chord("y", option | command)}}, std::nullopt, std::nullopt, {}},
        RecordRow{"TakenByAction", ShortcutAction::dashboard, {}, chord("t", command),
                  QStringLiteral("Ctrl+T is taken by New Tab"), {}},
        RecordRow{"ReservedForCopy", ShortcutAction::newTab, {{"newTab", unassigned}}, chord("c", command),
                  QStringLiteral("Ctrl+C is reserved for Copy"), {{"newTab", unassigned}}},
        RecordRow{"TogglesTheKestaBar", ShortcutAction::dashboard, {}, chord(" ", control),
                  QStringLiteral("Meta+Space toggles the Kesta bar"), {}},
        RecordRow{"OwnDefaultRemovesOverride", ShortcutAction::newTab, {{"newTab", chord("y", option | command)}},
                  chord("t", command), std::nullopt, {}},
        RecordRow{"OwnChordIsNoConflict", ShortcutAction::newTab, {{"newTab", chord("y", option | command)}},
                  chord("y", option | command), std::nullopt, {{"newTab", chord("y", option | command)}}},
        RecordRow{"NewChordReplacesOld", ShortcutAction::dashboard, {{"dashboard", chord("y", option | command)}},
                  chord("d", option | command), std::nullopt, {{"dashboard", chord("d", option | command)}}},
        RecordRow{"UnassignedActionFreesItsDefault", ShortcutAction::dashboard, {{"newTab", unassigned}},
                  chord("t", command), std::nullopt, {{"dashboard", chord("t", command)}, {"newTab", unassigned}}}),
    [](const testing::TestParamInfo<RecordRow>& row) { return row.param.name; });

// ---- Recording for the Kesta bar ----

struct AssistantRow {
    std::string name;
    std::optional<KeyChord> chord;
    std::optional<QString> message;
    AssistantShortcut after;
};

class KeyboardRecordAssistant : public KeyboardPageTest, public testing::WithParamInterface<AssistantRow> {};

TEST_P(KeyboardRecordAssistant, AcceptsOneCharacterChordsOnly) {
    const AssistantRow& row = GetParam();
    QSignalSpy assignments(app.get(), &AppModel::settingsChanged);
    EXPECT_EQ(page->recordAssistant(row.chord), row.message);
    EXPECT_EQ(app->settings().assistantBarShortcut, row.after);
    EXPECT_EQ(assignments.count(), row.message ? 0 : 1);
    if (!row.message)
        savedSettingsOnce([&](const Json& saved) { return saved.value("assistantBarShortcut", Json()) == row.after.toJson(); });
}

const QString needsModifier = QStringLiteral(" needs one of Meta, Alt or Ctrl and can't be a system Ctrl combo");

INSTANTIATE_TEST_SUITE_P(
    KeyboardPage, KeyboardRecordAssistant,
    testing::Values(
        AssistantRow{"RemovalRefused", std::nullopt,
                     QStringLiteral("The Kesta bar keeps a shortcut — record a different one"), {}},
        AssistantRow{"AltKStoredUnchanged", chord("k", option), std::nullopt, AssistantShortcut{"k", option}},
        AssistantRow{"ExtraShiftKept", chord("j", control | shift), std::nullopt, AssistantShortcut{"j", control | shift}},
        AssistantRow{"SystemQuit", chord("q", command), "Ctrl+Q" + needsModifier, {}},
        AssistantRow{"SystemCloseWithAlt", chord("w", command | option), "Ctrl+Alt+W" + needsModifier, {}},
        AssistantRow{"SystemHideWithShift", chord("h", command | shift), "Ctrl+Shift+H" + needsModifier, {}},
        AssistantRow{"SystemMinimize", chord("m", command), "Ctrl+M" + needsModifier, {}},
        AssistantRow{"FunctionKey", chord("f5", 0), "F5" + needsModifier, {}},
        AssistantRow{"NamedKey", chord("return", control), "Meta+Return" + needsModifier, {}},
        AssistantRow{"ShiftIsNoPrimary", chord("k", shift), "Shift+K" + needsModifier, {}},
        AssistantRow{"TakenByAction", chord("t", command), QStringLiteral("Ctrl+T is taken by New Tab"), {}},
        AssistantRow{"ReservedForCopy", chord("c", command), QStringLiteral("Ctrl+C is reserved for Copy"), {}},
        AssistantRow{"ItsOwnChord", chord(" ", control), std::nullopt, {}}),
    [](const testing::TestParamInfo<AssistantRow>& row) { return row.param.name; });

// ---- Resets ----

TEST_F(KeyboardPageTest, ResettingARowBringsBackItsDefault) {
    setShortcuts({{"newTab", unassigned}, {"dashboard", chord("y", option | command)}}, AssistantShortcut{"k", option});
    page->reset(ShortcutAction::newTab);
    EXPECT_EQ(app->settings().chord(ShortcutAction::newTab), chord("t", command));
    EXPECT_FALSE(page->actionRow(ShortcutAction::newTab).isCustomized);
    page->resetAssistant();
    EXPECT_TRUE(app->settings().assistantBarShortcut.isDefault());
    EXPECT_EQ(page->customizedCount(), 1);
    savedSettingsOnce([](const Json& saved) {
        return saved["shortcutOverrides"].size() == 1 && saved["assistantBarShortcut"]["key"] == " ";
    });
}

TEST_F(KeyboardPageTest, ResetAllDisarmsAfterThreeAndAHalfSeconds) {
    setShortcuts({{"newTab", unassigned}}, AssistantShortcut{"k", option});
    EXPECT_EQ(page->resetAllLabel(), "Reset all");
    page->pressResetAll();
    EXPECT_TRUE(page->confirmingResetAll());
    EXPECT_EQ(page->resetAllLabel(), "Reset 2?");
    scheduler->advance(3499ms);
    EXPECT_TRUE(page->confirmingResetAll());
    scheduler->advance(1ms);
    EXPECT_FALSE(page->confirmingResetAll());
    EXPECT_EQ(page->customizedCount(), 2);

    // Disarmed, the next press arms again rather than resetting.
    page->pressResetAll();
    EXPECT_TRUE(page->confirmingResetAll());
    EXPECT_EQ(page->customizedCount(), 2);
}

TEST_F(KeyboardPageTest, TwoPressesRestoreEverythingWithTwoSavesAndAToast) {
    setShortcuts({{"newTab", unassigned}, {"dashboard", chord("y", option | command)}}, AssistantShortcut{"k", option});
    QSignalSpy saves(app.get(), &AppModel::settingsChanged);
    page->pressResetAll();
    scheduler->advance(3000ms);
    page->pressResetAll();

    EXPECT_FALSE(page->confirmingResetAll());
    EXPECT_EQ(saves.count(), 2);
    EXPECT_EQ(page->customizedCount(), 0);
    ASSERT_EQ(app->toasts().size(), 1u);
    EXPECT_EQ(app->toasts()[0].text, "Keyboard shortcuts restored to Kelvra defaults");
    EXPECT_EQ(app->toasts()[0].kind, ToastKind::success);
    EXPECT_FALSE(app->toasts()[0].isPersistent);
    EXPECT_FALSE(app->toasts()[0].detail.has_value());
    savedSettingsOnce([](const Json& saved) {
        return saved["shortcutOverrides"].empty() && saved["assistantBarShortcut"] == AssistantShortcut{}.toJson();
    });

    // The old disarm is gone: nothing flips the state later, and the toast leaves after 4 s.
    scheduler->advance(4000ms);
    EXPECT_FALSE(page->confirmingResetAll());
    EXPECT_TRUE(app->toasts().empty());
}

TEST_F(KeyboardPageTest, LeavingThePageCancelsThePendingDisarm) {
    setShortcuts({{"newTab", unassigned}});
    const std::size_t before = scheduler->pendingCount();
    page->pressResetAll();
    EXPECT_EQ(scheduler->pendingCount(), before + 1);
    page.reset();
    EXPECT_EQ(scheduler->pendingCount(), before);
    scheduler->advance(5000ms);
}

TEST_F(KeyboardPageTest, SearchBecomingActiveClearsTheFilter) {
    page->setFilter("split");
    page->setSettingsSearchActive(false);
    EXPECT_EQ(page->filter(), "split");
    page->setSettingsSearchActive(true);
    EXPECT_TRUE(page->filter().isEmpty());
}

} // namespace
} // namespace kelvra
