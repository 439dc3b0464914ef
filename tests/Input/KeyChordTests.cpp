#include "Input/KeyChord.h"
#include "Input/KeyboardLayout.h"
#include "Input/ShortcutAction.h"

#include <nlohmann/json.hpp>

#include <QKeyEvent>
#include <QProcess>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace ModifierFlag;

struct FunctionKeyRow {
    const char* name;
    const char* key;
    std::optional<int> number;
};

class FunctionKeyTest : public testing::TestWithParam<FunctionKeyRow> {};

TEST_P(FunctionKeyTest, ReadsTheNumber) {
    EXPECT_EQ(KeyChord::functionKeyNumber(GetParam().key), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Keys, FunctionKeyTest,
                         testing::Values(FunctionKeyRow{"F1", "f1", 1}, FunctionKeyRow{"F12", "f12", 12},
                                         FunctionKeyRow{"LeadingZero", "f05", 5},
                                         FunctionKeyRow{"LeadingPlus", "f+5", 5},
                                         FunctionKeyRow{"Zero", "f0", std::nullopt},
                                         FunctionKeyRow{"Thirteen", "f13", std::nullopt},
                                         FunctionKeyRow{"Letters", "fx", std::nullopt},
                                         FunctionKeyRow{"PlainF", "f", std::nullopt},
                                         FunctionKeyRow{"UpperCase", "F5", std::nullopt},
                                         FunctionKeyRow{"Minus", "f-1", std::nullopt},
                                         FunctionKeyRow{"Huge", "f99999999999999999999", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ValidKeyRow {
    const char* name;
    const char* key;
    bool valid;
};

class ValidKeyTest : public testing::TestWithParam<ValidKeyRow> {};

TEST_P(ValidKeyTest, Decides) {
    EXPECT_EQ(KeyChord::isValidKey(GetParam().key), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ValidKeyTest,
    testing::Values(ValidKeyRow{"Letter", "a", true}, ValidKeyRow{"Space", " ", true},
                    ValidKeyRow{"Precomposed", "\xc3\xa9", true},
                    ValidKeyRow{"CombiningMarkIsOneCharacter", "e\xcc\x81", true},
                    ValidKeyRow{"TwoLetters", "ab", false}, ValidKeyRow{"Empty", "", false},
                    ValidKeyRow{"NamedKey", "pagedown", true}, ValidKeyRow{"FunctionKey", "f12", true},
                    ValidKeyRow{"F13", "f13", false}, ValidKeyRow{"EscapeIsNoNamedKey", "escape", false}),
    [](const auto& row) { return std::string(row.param.name); });

struct DisplayRow {
    const char* name;
    KeyChord chord;
    const char* text;
};

class DisplayTextTest : public testing::TestWithParam<DisplayRow> {};

TEST_P(DisplayTextTest, ShowsNativeText) {
    EXPECT_EQ(GetParam().chord.displayText().toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Chords, DisplayTextTest,
    testing::Values(DisplayRow{"CommandIsCtrl", {"t", command}, "Ctrl+T"},
                    DisplayRow{"ControlIsMeta", {"tab", control}, "Meta+Tab"},
                    DisplayRow{"FixedOrderNotPressOrder", {"h", option | command}, "Ctrl+Alt+H"},
                    DisplayRow{"AllFour", {"k", shift | option | command | control}, "Meta+Ctrl+Alt+Shift+K"},
                    DisplayRow{"Space", {" ", control}, "Meta+Space"},
                    DisplayRow{"FunctionKeyAlone", {"f5", 0}, "F5"},
                    DisplayRow{"FunctionKeyWithZero", {"f05", command}, "Ctrl+F5"},
                    DisplayRow{"Return", {"return", command | shift}, "Ctrl+Shift+Return"},
                    DisplayRow{"Backspace", {"delete", command}, "Ctrl+Backspace"},
                    DisplayRow{"ForwardDelete", {"forwarddelete", command}, "Ctrl+Del"},
                    DisplayRow{"Bracket", {"]", command | shift}, "Ctrl+Shift+]"},
                    DisplayRow{"Accented", {"\xc3\xa9", command}, "Ctrl+\xc3\x89"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeyChordTest, DisplayTextAgreesWithQtForEveryDefaultChord) {
    for (ShortcutAction action : allShortcutActions()) {
        const auto chord = defaultChord(action);
        if (!chord)
            continue;
        const auto sequence = chord->keyboardShortcut();
        ASSERT_TRUE(sequence) << rawValue(action);
        EXPECT_EQ(chord->displayText(), sequence->toString(QKeySequence::NativeText)) << rawValue(action);
    }
}

struct ShortcutRow {
    const char* name;
    KeyChord chord;
    std::optional<QKeyCombination> expected;
};

class KeyboardShortcutTest : public testing::TestWithParam<ShortcutRow> {};

TEST_P(KeyboardShortcutTest, MapsToQt) {
    const auto sequence = GetParam().chord.keyboardShortcut();
    ASSERT_EQ(sequence.has_value(), GetParam().expected.has_value());
    if (sequence) {
        ASSERT_EQ(sequence->count(), 1);
        EXPECT_EQ((*sequence)[0], *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chords, KeyboardShortcutTest,
    testing::Values(
        ShortcutRow{"CommandToCtrl", {"t", command}, QKeyCombination(Qt::ControlModifier, Qt::Key_T)},
        ShortcutRow{"ControlToMeta",
                    {"l", control | command},
                    QKeyCombination(Qt::MetaModifier | Qt::ControlModifier, Qt::Key_L)},
        ShortcutRow{"OptionToAlt",
                    {"f", option | command},
                    QKeyCombination(Qt::AltModifier | Qt::ControlModifier, Qt::Key_F)},
        ShortcutRow{"ShiftAloneIsNoShortcut", {"a", shift}, std::nullopt},
        ShortcutRow{"FunctionKeyWithoutModifier", {"f5", 0}, QKeyCombination(Qt::Key_F5)},
        ShortcutRow{"InvalidKey", {"ab", command}, std::nullopt},
        ShortcutRow{"NamedKey", {"pageup", command}, QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp)},
        ShortcutRow{"SpaceKey", {" ", option}, QKeyCombination(Qt::AltModifier, Qt::Key_Space)},
        ShortcutRow{
            "OtherBitsIgnored", {"k", command | 0x10000}, QKeyCombination(Qt::ControlModifier, Qt::Key_K)}),
    [](const auto& row) { return std::string(row.param.name); });

struct PressRow {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<KeyChord> expected;
};

class KeyPressTest : public testing::TestWithParam<PressRow> {};

TEST_P(KeyPressTest, RecordsTheChord) {
    const PressRow& row = GetParam();
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.text);
    EXPECT_EQ(KeyChord::fromEvent(event), row.expected);
}

const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers meta = Qt::MetaModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;
const Qt::KeyboardModifiers shiftKey = Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Presses, KeyPressTest,
    testing::Values(
        PressRow{"ShiftAloneGivesNothing", Qt::Key_A, shiftKey, "A", std::nullopt},
        PressRow{"PlainLetterGivesNothing", Qt::Key_A, Qt::NoModifier, "a", std::nullopt},
        PressRow{"F5WithoutModifier", Qt::Key_F5, Qt::NoModifier, "", KeyChord{"f5", 0}},
        PressRow{"F13IsNoFunctionKey", Qt::Key_F13, Qt::NoModifier, "", std::nullopt},
        // Without the layout (no native key code, or no X server) the key stays as Qt names it.
        PressRow{"ShiftedSymbolWithoutLayoutStays", Qt::Key_Slash, ctrl | shiftKey, "/",
                 KeyChord{"/", command | shift}},
        PressRow{"ShiftedLetterStaysLetter", Qt::Key_A, ctrl | shiftKey, "A", KeyChord{"a", command | shift}},
        PressRow{"Space", Qt::Key_Space, meta, " ", KeyChord{" ", control}},
        PressRow{"EscapeCannotBeRecorded", Qt::Key_Escape, ctrl, "\x1b", std::nullopt},
        PressRow{"BacktabIsTab", Qt::Key_Backtab, meta | shiftKey, "", KeyChord{"tab", control | shift}},
        PressRow{"KeypadEnterIsReturn", Qt::Key_Enter, ctrl | Qt::KeypadModifier, "",
                 KeyChord{"return", command}},
        PressRow{"BackspaceIsDelete", Qt::Key_Backspace, ctrl, "", KeyChord{"delete", command}},
        PressRow{"DeleteIsForwardDelete", Qt::Key_Delete, ctrl, "", KeyChord{"forwarddelete", command}},
        PressRow{"OptionCommandH", Qt::Key_H, alt | ctrl, "\x08", KeyChord{"h", option | command}},
        PressRow{"UnknownKeyUsesItsText", Qt::Key_unknown, ctrl, "\xc3\xa9", KeyChord{"\xc3\xa9", command}},
        PressRow{"ControlCharacterTextRefused", Qt::Key_unknown, ctrl, "\x01", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// Presses as an X server delivers them through Qt's xcb platform: the key code and the native
// keysym name the symbol the shifted key types; the native scan code is the X key code and the
// native modifiers are the X state, with the layout group in bits 13 and 14.
struct LayoutPressRow {
    const char* name;
    const char* layouts;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    quint32 scanCode;
    quint32 virtualKey;
    quint32 state;
    std::optional<KeyChord> expected;
};

class LayoutPressTest : public testing::TestWithParam<LayoutPressRow> {};

TEST_P(LayoutPressTest, RecordsTheKeyCap) {
    const LayoutPressRow& row = GetParam();
    const auto layout = KeyboardLayout::named(row.layouts);
    ASSERT_TRUE(layout) << row.layouts;
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.scanCode, row.virtualKey, row.state,
                          row.text);
    EXPECT_EQ(KeyChord::fromEvent(event, &*layout), row.expected);
}

// X key codes of the keys pressed below, the same on every layout.
constexpr quint32 keyOne = 10, keySeven = 16, keyRightOfZero = 20, keyRightOfT = 29, keyBracket = 35;
constexpr quint32 stateShiftControl = 0x5, stateControl = 0x4, stateSecondGroup = 0x2000;

INSTANTIATE_TEST_SUITE_P(
    Presses, LayoutPressTest,
    testing::Values(LayoutPressRow{"UsShiftSeven", "us", Qt::Key_Ampersand, ctrl | shiftKey, "&", keySeven,
                                   0x26, stateShiftControl, KeyChord{"7", command | shift}},
                    LayoutPressRow{"GermanShiftSeven", "de", Qt::Key_Slash, ctrl | shiftKey, "/", keySeven,
                                   0x2f, stateShiftControl, KeyChord{"7", command | shift}},
                    LayoutPressRow{"UsShiftOne", "us", Qt::Key_Exclam, ctrl | shiftKey, "!", keyOne, 0x21,
                                   stateShiftControl, KeyChord{"1", command | shift}},
                    LayoutPressRow{"UsShiftBracket", "us", Qt::Key_BraceRight, ctrl | shiftKey, "}",
                                   keyBracket, 0x7d, stateShiftControl, KeyChord{"]", command | shift}},
                    LayoutPressRow{"GermanShiftSharpS", "de", Qt::Key_Question, ctrl | shiftKey, "?",
                                   keyRightOfZero, 0x3f, stateShiftControl,
                                   KeyChord{"\xc3\x9f", command | shift}},
                    LayoutPressRow{"GermanLetterAsQtNamesIt", "de", Qt::Key_Z, ctrl, "\x1a", keyRightOfT,
                                   0x7a, stateControl, KeyChord{"z", command}},
                    LayoutPressRow{"GermanShiftedLetter", "de", Qt::Key_Z, ctrl | shiftKey, "\x1a",
                                   keyRightOfT, 0x5a, stateShiftControl, KeyChord{"z", command | shift}},
                    LayoutPressRow{"FirstGroupOfTwo", "us,de", Qt::Key_Underscore, ctrl | shiftKey, "\x1f",
                                   keyRightOfZero, 0x5f, stateShiftControl, KeyChord{"-", command | shift}},
                    LayoutPressRow{"SecondGroupOfTwo", "us,de", Qt::Key_Question, ctrl | shiftKey, "?",
                                   keyRightOfZero, 0x3f, stateShiftControl | stateSecondGroup,
                                   KeyChord{"\xc3\x9f", command | shift}},
                    LayoutPressRow{"UnknownKeyCodeKeepsQtsKey", "de", Qt::Key_Slash, ctrl | shiftKey, "/",
                                   255, 0x2f, stateShiftControl, KeyChord{"/", command | shift}},
                    LayoutPressRow{"ShiftAloneStillGivesNothing", "de", Qt::Key_Slash, shiftKey, "/",
                                   keySeven, 0x2f, 0x1, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeyboardLayoutTest, UnknownLayoutNameGivesNoLayout) {
    EXPECT_FALSE(KeyboardLayout::named("no-such-layout"));
}

TEST(KeyboardLayoutTest, ModifierKeyHasNoCharacter) {
    const auto layout = KeyboardLayout::named("us");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->unshiftedCharacter(50, 0), std::nullopt); // Shift_L
    EXPECT_EQ(layout->unshiftedCharacter(keySeven, 0x1), U'7'); // the state's own Shift does not count
}

// The running application reads the layout from its X server; here from a private Xvfb with the
// server's default keymap.
TEST(KeyboardLayoutTest, ReadsTheLayoutOfAnXServer) {
    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x64x24"});
    if (!server.waitForStarted())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.waitForReadyRead(30000)) << "Xvfb never named its display";
    const QByteArray display = ":" + server.readAllStandardOutput().trimmed();
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    EXPECT_EQ(xcb_connection_has_error(connection), 0);
    const auto layout = KeyboardLayout::ofX11Connection(connection);
    xcb_disconnect(connection);
    server.terminate();
    server.waitForFinished();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->unshiftedCharacter(keySeven, stateShiftControl), U'7');
    EXPECT_EQ(layout->unshiftedCharacter(keyRightOfZero, stateShiftControl), U'-');
}

TEST(KeyChordTest, OnlyKeyPressesRecord) {
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier, "t");
    EXPECT_FALSE(KeyChord::fromEvent(release));
}

// Every default chord survives the trip to a Qt shortcut and back through the key press that
// shortcut stands for.
TEST(KeyChordTest, DefaultChordsRoundTripThroughQtKeyEvents) {
    for (ShortcutAction action : allShortcutActions()) {
        const auto chord = defaultChord(action);
        if (!chord)
            continue;
        const QKeyCombination combination = (*chord->keyboardShortcut())[0];
        const QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        EXPECT_EQ(KeyChord::fromEvent(event), chord) << rawValue(action);
    }
}

TEST(KeyChordTest, ModifierBitsMapBothWays) {
    EXPECT_EQ(fromQt(Qt::ControlModifier), command);
    EXPECT_EQ(fromQt(Qt::MetaModifier), control);
    EXPECT_EQ(fromQt(Qt::AltModifier), option);
    EXPECT_EQ(fromQt(Qt::ShiftModifier), shift);
    EXPECT_EQ(fromQt(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
    for (std::uint64_t bits = 0; bits <= chordMask; bits += shift)
        EXPECT_EQ(fromQt(toQt(bits)), bits);
}

struct JsonRow {
    const char* name;
    const char* json;
    std::optional<KeyChord> expected; // none: decoding fails
};

class KeyChordJsonTest : public testing::TestWithParam<JsonRow> {};

TEST_P(KeyChordJsonTest, Decodes) {
    const Json value = Json::parse(GetParam().json);
    if (GetParam().expected)
        EXPECT_EQ(KeyChord::fromJson(value), *GetParam().expected);
    else
        EXPECT_THROW(KeyChord::fromJson(value), DecodeError);
}

INSTANTIATE_TEST_SUITE_P(
    Json, KeyChordJsonTest,
    testing::Values(JsonRow{"Plain", R"({"key":"t","modifiers":1048576})", KeyChord{"t", command}},
                    JsonRow{"TakenAsIsWithoutMasking", R"({"key":"toolong","modifiers":65536})",
                            KeyChord{"toolong", 0x10000}},
                    JsonRow{"WholeFloat", R"({"key":"t","modifiers":1048576.0})", KeyChord{"t", command}},
                    JsonRow{"Fraction", R"({"key":"t","modifiers":1.5})", std::nullopt},
                    JsonRow{"Negative", R"({"key":"t","modifiers":-1})", std::nullopt},
                    JsonRow{"MissingKey", R"({"modifiers":0})", std::nullopt},
                    JsonRow{"MissingModifiers", R"({"key":"t"})", std::nullopt},
                    JsonRow{"KeyNotString", R"({"key":1,"modifiers":0})", std::nullopt},
                    JsonRow{"NotObject", R"(["t",0])", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeyChordTest, EncodesBothMembers) {
    EXPECT_EQ(KeyChord({"", 0}).toJson(), Json::parse(R"({"key":"","modifiers":0})"));
}

} // namespace
} // namespace kelvra
