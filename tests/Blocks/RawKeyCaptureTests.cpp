#include "Blocks/RawKeyCapture.h"
#include "Terminal/TerminalKeyEncoder.h"

#include "support/QtWait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelvra {
namespace {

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
                [this](bool hasFocus) { focusChanges.push_back(hasFocus); }};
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

// Chords with Meta, or Ctrl with Alt, are the application's where it binds them (the pane tab
// chords Meta+Tab and Meta+Shift+Tab, which Qt delivers as Back-Tab); unbound, they reach the
// program. Ctrl alone and Alt stay with the program even where the application binds them.
struct ChordRow {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* bound;
    bool toApplication;
};

class RawKeyCaptureChordTest : public RawKeyCaptureTest, public ::testing::WithParamInterface<ChordRow> {};

TEST_P(RawKeyCaptureChordTest, GoesToTheApplicationOrTheProgram) {
    const ChordRow& row = GetParam();
    auto* capture = new RawKeyCapture(description(true, 1));
    layout->addWidget(capture);
    ShortcutProbe probe(&window, row.bound);
    showWindow();
    capture->setFocus();
    pressKey(capture, row.key, row.modifiers, row.key == Qt::Key_B ? "b" : "");
    EXPECT_EQ(probe.count, row.toApplication ? 1 : 0);
    EXPECT_EQ(sent.size(), row.toApplication ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Chords, RawKeyCaptureChordTest,
    ::testing::Values(ChordRow{"MetaTab", Qt::Key_Tab, Qt::MetaModifier, "Meta+Tab", true},
                      ChordRow{"MetaShiftBacktab", Qt::Key_Backtab, Qt::MetaModifier | Qt::ShiftModifier, "Meta+Shift+Tab", true},
                      ChordRow{"CtrlAltW", Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+W", true},
                      ChordRow{"UnboundMetaTab", Qt::Key_Tab, Qt::MetaModifier, "Meta+Shift+Tab", false},
                      ChordRow{"UnboundMetaShiftBacktab", Qt::Key_Backtab, Qt::MetaModifier | Qt::ShiftModifier, "Meta+Tab", false},
                      ChordRow{"CtrlTab", Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab", false},
                      ChordRow{"AltB", Qt::Key_B, Qt::AltModifier, "Alt+B", false}),
    [](const auto& row) { return std::string(row.param.name); });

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

// A new workspace's pane is built inside a pane area that is shown only turns later: the capture
// takes the keyboard when it appears, unless its pane lost the focus in between.
TEST_F(RawKeyCaptureTest, ACaptureInsideAContainerShownLaterTakesFocusWhenItAppears) {
    for (const bool stillFocused : {true, false}) {
        auto* other = new QWidget;
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        auto* container = new QWidget;
        container->hide();
        layout->addWidget(container);
        showWindow();
        other->setFocus();
        auto* capture = new RawKeyCapture(description(true, 1), container);
        // Several turns pass before the container is shown.
        int turns = 0;
        ASSERT_TRUE(test::waitUntil([&] { return ++turns > 5; }));
        EXPECT_FALSE(capture->isFirstResponder());
        if (!stillFocused)
            capture->update(description(false, 1));
        container->show();
        if (stillFocused)
            EXPECT_TRUE(test::waitUntil([&] { return capture->isFirstResponder(); }));
        else
            EXPECT_TRUE(other->hasFocus()) << "a pane that lost the focus took the keyboard";
        delete container;
        delete other;
    }
}

// A split moves the pane views into new places, hiding them for a moment; Qt hands the focus of a
// hidden widget to the next one in the chain. The capture takes it back when shown again, unless
// its pane stopped being the focused one.
TEST_F(RawKeyCaptureTest, ACaptureHiddenWhileItHadTheKeyboardTakesItBackWhenShownAgain) {
    for (const bool stillFocused : {true, false}) {
        auto* next = new QWidget;
        next->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(next);
        auto* container = new QWidget;
        layout->addWidget(container);
        auto* capture = new RawKeyCapture(description(true, 1), container);
        new QVBoxLayout(container);
        container->layout()->addWidget(capture);
        showWindow();
        ASSERT_TRUE(test::waitUntil([&] { return capture->isFirstResponder(); }));
        container->hide();
        EXPECT_FALSE(capture->isFirstResponder());
        if (!stillFocused)
            capture->update(description(false, 1));
        container->show();
        if (stillFocused)
            EXPECT_TRUE(test::waitUntil([&] { return capture->isFirstResponder(); }));
        else
            EXPECT_FALSE(capture->isFirstResponder()) << "a pane that lost the focus took the keyboard";
        delete container;
        delete next;
    }
}

TEST_F(RawKeyCaptureTest, AClickTakesTheKeyboardAndCarriesThePaneActivation) {
    const Uuid pane = Uuid::random();
    PaneActivationKey.write(&window, PaneActivation{pane, &window, {}});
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
    PaneActivationKey.write(&window, PaneActivation{moved, &window, {}});
    EXPECT_EQ(capture->paneActivation().paneID, pane); // read again only on update
    capture->update(description(false, 0));
    EXPECT_EQ(capture->paneActivation().paneID, moved);
}

} // namespace
} // namespace kelvra
