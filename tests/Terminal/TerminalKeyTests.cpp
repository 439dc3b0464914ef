#include "Terminal/TerminalCellMetrics.h"
#include "Terminal/TerminalInputPtyEcho.h"
#include "Terminal/TerminalKeyEncoder.h"
#include "Terminal/PtyTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace kelvra {
namespace {

// --- Encoding -------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<std::string> expected;
    bool applicationCursor = false;
    QString unmodified = {};
};

class TerminalKeyEncoding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeyEncoding, SendsTheBytes) {
    const KeyCase& c = GetParam();
    TerminalKeyPress press{c.key, c.modifiers, c.text, c.unmodified.isEmpty() ? c.text : c.unmodified};
    EXPECT_EQ(KeyEncoder::encode(press, {c.applicationCursor}), c.expected);
}

const Qt::KeyboardModifiers noMods = Qt::NoModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeyEncoding,
    ::testing::Values(
        KeyCase{"AltLeftIsWordLeft", Qt::Key_Left, alt, "", "\x1b" "b"},
        KeyCase{"AltRightIsWordRight", Qt::Key_Right, alt, "", "\x1b" "f"},
        KeyCase{"ShiftAltLeftIsPlainLeft", Qt::Key_Left, alt | shift, "", "\x1b[D"},
        KeyCase{"UpNormal", Qt::Key_Up, noMods, "", "\x1b[A"},
        KeyCase{"DownNormal", Qt::Key_Down, noMods, "", "\x1b[B"},
        KeyCase{"UpApplicationCursor", Qt::Key_Up, noMods, "", "\x1bOA", true},
        KeyCase{"LeftApplicationCursor", Qt::Key_Left, noMods, "", "\x1bOD", true},
        KeyCase{"HomeNormal", Qt::Key_Home, noMods, "", "\x1b[H"},
        KeyCase{"EndApplicationCursor", Qt::Key_End, noMods, "", "\x1bOF", true},
        KeyCase{"PageUp", Qt::Key_PageUp, noMods, "", "\x1b[5~"},
        KeyCase{"PageDownWithShift", Qt::Key_PageDown, shift, "", "\x1b[6~"},
        KeyCase{"ForwardDelete", Qt::Key_Delete, noMods, "", "\x1b[3~"},
        KeyCase{"Insert", Qt::Key_Insert, noMods, "", "\x1b[2~"},
        KeyCase{"F1", Qt::Key_F1, noMods, "", "\x1bOP"},
        KeyCase{"F4", Qt::Key_F4, noMods, "", "\x1bOS"},
        KeyCase{"F5", Qt::Key_F5, noMods, "", "\x1b[15~"},
        KeyCase{"F6", Qt::Key_F6, noMods, "", "\x1b[17~"},
        KeyCase{"F10", Qt::Key_F10, noMods, "", "\x1b[21~"},
        KeyCase{"F11", Qt::Key_F11, noMods, "", "\x1b[23~"},
        KeyCase{"F12", Qt::Key_F12, noMods, "", "\x1b[24~"},
        KeyCase{"Return", Qt::Key_Return, noMods, "\r", "\r"},
        KeyCase{"ShiftReturn", Qt::Key_Return, shift, "\r", "\x1b\r"},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r"},
        KeyCase{"Tab", Qt::Key_Tab, noMods, "\t", "\t"},
        KeyCase{"Backspace", Qt::Key_Backspace, noMods, "\b", "\x7f"},
        KeyCase{"Escape", Qt::Key_Escape, noMods, "\x1b", "\x1b"},
        KeyCase{"CtrlC", Qt::Key_C, ctrl, "\x03", "\x03"},
        KeyCase{"CtrlShiftC", Qt::Key_C, ctrl | shift, "\x03", "\x03"},
        KeyCase{"CtrlBracketIsEscape", Qt::Key_BracketLeft, ctrl, "\x1b", "\x1b"},
        KeyCase{"CtrlAtIsNul", Qt::Key_At, ctrl | shift, "", std::string(1, '\0')},
        KeyCase{"CtrlUnderscore", Qt::Key_Underscore, ctrl | shift, "", "\x1f"},
        KeyCase{"CtrlAltA", Qt::Key_A, ctrl | alt, "", "\x01"},
        KeyCase{"PlainLetter", Qt::Key_A, noMods, "a", "a"},
        KeyCase{"ShiftLetter", Qt::Key_A, shift, "A", "A"},
        KeyCase{"Unicode", Qt::Key_unknown, noMods, "\u00e9", "\u00e9"},
        KeyCase{"AltIsMeta", Qt::Key_X, alt, "x", "\x1bx"},
        KeyCase{"AltNonAsciiSendsTheBase", Qt::Key_A, alt, "\u00e5", "\x1b" "a", false, "a"},
        KeyCase{"AltAsciiLayoutCharacter", Qt::Key_L, alt, "@", "@", false, "l"},
        KeyCase{"DeadKeySendsNothing", Qt::Key_Dead_Acute, noMods, "", std::nullopt},
        KeyCase{"BareModifierSendsNothing", Qt::Key_Shift, shift, "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TerminalKeyEncoding, ApplicationChordsNeedCtrlAndShift) {
    EXPECT_FALSE(KeyEncoder::isApplicationChord(Qt::ControlModifier));
    EXPECT_FALSE(KeyEncoder::isApplicationChord(Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(KeyEncoder::isApplicationChord(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(KeyEncoder::isApplicationChord(Qt::ShiftModifier));
}

TEST(TerminalKeyEncoding, TheProgramKeepsPlainShiftAltAndCtrlAloneChords) {
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::AltModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::ControlModifier | Qt::KeypadModifier})
        EXPECT_TRUE(KeyEncoder::isProgramChord(held)) << held.toInt();
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::MetaModifier), Qt::MetaModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier,
          Qt::ControlModifier | Qt::MetaModifier, Qt::ControlModifier | Qt::ShiftModifier})
        EXPECT_FALSE(KeyEncoder::isProgramChord(held)) << held.toInt();
}

TEST(TerminalKeyEncoding, AProgramReadsTheEncodedKeysUnchanged) {
    const std::vector<TerminalKeyPress> presses{
        {Qt::Key_Up, Qt::NoModifier, "", ""},          {Qt::Key_F5, Qt::NoModifier, "", ""},
        {Qt::Key_Insert, Qt::NoModifier, "", ""},      {Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {Qt::Key_X, Qt::AltModifier, "x", "x"},        {Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {Qt::Key_Backspace, Qt::NoModifier, "", ""}};
    std::string expected;
    for (const TerminalKeyPress& press : presses)
        expected += *KeyEncoder::encode(press);
    const std::string received = test::bytesThroughPty(expected.size(), [&](const auto& write) {
        for (const TerminalKeyPress& press : presses)
            write(*KeyEncoder::encode(press));
    });
    EXPECT_EQ(received, "\x1b[A\x1b[15~\x1b[2~\x03\x1bx\r\x7f");
}

// --- Cell metrics ---------------------------------------------------------------------------

TEST(TerminalCellMetrics, ClampsTheFontSizeAndRoundsTheHeightUpPlusOne) {
    using TerminalCellMetrics::cellSize;
    EXPECT_EQ(cellSize(30), cellSize(22));
    EXPECT_EQ(cellSize(5), cellSize(9));
    EXPECT_EQ(cellSize(std::nan("")), cellSize(13));
    EXPECT_EQ(cellSize(INFINITY), cellSize(13));
    for (double size : {9.0, 12.5, 13.0, 22.0}) {
        const auto cell = cellSize(size);
        EXPECT_GT(cell.width, 0) << size;
        EXPECT_EQ(cell.height, std::floor(cell.height)) << size;
        EXPECT_GE(cell.height, 2) << size;
    }
    EXPECT_LT(cellSize(9).height, cellSize(22).height);
}

} // namespace
} // namespace kelvra
