#include "Terminal/RawKeyCapture.h"
#include "Terminal/TerminalCellMetrics.h"
#include "Terminal/TerminalInputPtyEcho.h"
#include "Terminal/TerminalKeyEncoder.h"
#include "Terminal/PtyTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>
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
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalKeyEncoding, ApplicationChordsNeedCtrlAndShift) {
    EXPECT_FALSE(KeyEncoder::isApplicationChord(Qt::ControlModifier));
    EXPECT_FALSE(KeyEncoder::isApplicationChord(Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(KeyEncoder::isApplicationChord(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(KeyEncoder::isApplicationChord(Qt::ShiftModifier));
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

// --- Raw key capture ------------------------------------------------------------------------

// The application tries its shortcuts first (asking the focus widget whether it overrides
// them), then delivers the press.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
}

// An application shortcut that counts its activations.
struct ShortcutProbe {
    ShortcutProbe(QWidget* window, const char* chord) : shortcut(QKeySequence(QString::fromLatin1(chord)), window) {
        QObject::connect(&shortcut, &QShortcut::activated, [this] { ++count; });
    }
    QShortcut shortcut;
    int count = 0;
};

void click(QWidget* target) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class RawKeyCaptureTest : public ::testing::Test {
protected:
    // Before the window: the capture reports losing focus while the window is destroyed.
    std::vector<std::string> sent;
    std::vector<bool> focusChanges;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);

    RawKeyCapture::Description description(bool focused, std::int64_t token) {
        return {focused, token,
                [this](QKeyEvent* event) {
                    const auto bytes = KeyEncoder::encode(TerminalKeyPress::fromEvent(*event));
                    if (bytes)
                        sent.push_back(*bytes);
                    return bytes.has_value();
                },
                [this](bool focused) { focusChanges.push_back(focused); }};
    }

    void showWindow() {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    }
};

TEST_F(RawKeyCaptureTest, CtrlChordsReachTheProgramAndCtrlShiftChordsAreOfferedFirst) {
    auto* capture = new RawKeyCapture(description(true, 1));
    layout->addWidget(capture);
    ShortcutProbe close(&window, "Ctrl+W");
    ShortcutProbe copy(&window, "Ctrl+Shift+C");
    showWindow();
    capture->setFocus();

    pressKey(capture, Qt::Key_W, Qt::ControlModifier, "\x17");
    pressKey(capture, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03");
    pressKey(capture, Qt::Key_F2, Qt::NoModifier);
    pressKey(capture, Qt::Key_Insert, Qt::NoModifier);
    EXPECT_EQ(close.count, 0);
    EXPECT_EQ(copy.count, 0); // this handler takes every key
    // The Ctrl+Shift chord was handled once, at the override, not again at the press.
    EXPECT_EQ(sent, (std::vector<std::string>{"\x17", "\x03", "\x1bOQ", "\x1b[2~"}));
}

TEST_F(RawKeyCaptureTest, ADeclinedCtrlShiftChordGoesToTheApplication) {
    RawKeyCapture::Description declining = description(true, 1);
    int offered = 0;
    declining.handle = [&](QKeyEvent*) {
        ++offered;
        return false;
    };
    auto* capture = new RawKeyCapture(declining);
    layout->addWidget(capture);
    ShortcutProbe paste(&window, "Ctrl+Shift+V");
    showWindow();
    capture->setFocus();
    pressKey(capture, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16");
    EXPECT_EQ(paste.count, 1);
    EXPECT_EQ(offered, 1);
}

TEST_F(RawKeyCaptureTest, AFocusedPaneTakesFocusBackWhenItsTokenChanges) {
    auto* other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    auto* capture = new RawKeyCapture(description(true, 1));
    layout->addWidget(other);
    layout->addWidget(capture);
    showWindow();
    ASSERT_TRUE(test::waitUntil([&] { return capture->isFirstResponder(); }));

    other->setFocus();
    ASSERT_FALSE(focusChanges.empty());
    EXPECT_EQ(focusChanges.back(), false);
    capture->update(description(true, 1)); // same token: stays where it is
    EXPECT_FALSE(capture->isFirstResponder());
    capture->update(description(true, 2));
    EXPECT_TRUE(capture->isFirstResponder());
    EXPECT_EQ(focusChanges.back(), true);

    other->setFocus();
    capture->update(description(false, 3)); // not focused: never claims
    EXPECT_FALSE(capture->isFirstResponder());
    capture->update(description(true, 3)); // became focused
    EXPECT_TRUE(capture->isFirstResponder());
}

TEST_F(RawKeyCaptureTest, ACaptureCreatedBeforeItsWindowShowsTakesFocusOnTheNextTurn) {
    auto* other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(other);
    other->setFocus();
    auto* capture = new RawKeyCapture(description(true, 1), &window);
    layout->addWidget(capture);
    showWindow();
    EXPECT_TRUE(test::waitUntil([&] { return capture->isFirstResponder(); }));
}

TEST_F(RawKeyCaptureTest, AClickTakesTheKeyboardAndCarriesThePaneActivation) {
    const Uuid pane = Uuid::random();
    PaneActivationKey::write(&window, PaneActivation{pane, &window, {}});
    auto* other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    auto* capture = new RawKeyCapture(description(false, 0), &window);
    layout->addWidget(other);
    layout->addWidget(capture);
    capture->setMinimumSize(50, 50);
    showWindow();
    other->setFocus();
    EXPECT_EQ(capture->paneActivation().paneID, pane);

    click(capture);
    EXPECT_TRUE(capture->isFirstResponder());

    const Uuid moved = Uuid::random();
    PaneActivationKey::write(&window, PaneActivation{moved, &window, {}});
    EXPECT_EQ(capture->paneActivation().paneID, pane); // read again only on update
    capture->update(description(false, 0));
    EXPECT_EQ(capture->paneActivation().paneID, moved);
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
