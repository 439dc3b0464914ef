#include "Blocks/KeyMonitor.h"

#include "support/QtWait.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace kelvra {
namespace {

// A window with an editor that has the keyboard and a menu action bound to Ctrl+W; presses are
// sent to the editor, and the application tries its shortcuts first, as it does for typed keys.
class KeyMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        editor = new QLineEdit;
        layout->addWidget(editor);
        auto* close = new QAction(QStringLiteral("Close"), &window);
        close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
        window.addAction(close);
        QObject::connect(close, &QAction::triggered, [this] { ++closed; });
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
        editor->setFocus();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(editor, &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(editor, &release);
    }

    // A handler that records what it heard and takes the keys in `takes`.
    KeyMonitor::Handler recorder(std::vector<int>& heard, std::vector<int> takes) {
        return [&heard, takes](QKeyEvent* event) {
            heard.push_back(event->key());
            return std::find(takes.begin(), takes.end(), event->key()) != takes.end();
        };
    }

    int closed = 0;
    QWidget window;
    QLineEdit* editor = nullptr;
};

TEST_F(KeyMonitorTest, StackedMonitorsAreAskedNewestFirstAndEachPressOnce) {
    std::vector<int> olderHeard;
    std::vector<int> newerHeard;
    auto older = std::make_unique<KeyMonitor>(recorder(olderHeard, {Qt::Key_A, Qt::Key_B}));
    auto newer = std::make_unique<KeyMonitor>(recorder(newerHeard, {Qt::Key_A}));
    press(Qt::Key_A, Qt::NoModifier, "a");
    press(Qt::Key_B, Qt::NoModifier, "b");
    press(Qt::Key_C, Qt::NoModifier, "c");
    EXPECT_EQ(newerHeard, (std::vector<int>{Qt::Key_A, Qt::Key_B, Qt::Key_C}));
    EXPECT_EQ(olderHeard, (std::vector<int>{Qt::Key_B, Qt::Key_C}));
    EXPECT_EQ(editor->text(), QStringLiteral("c")) << "only the key nobody took is typed";

    EXPECT_TRUE(ModalKeyCapture::isActive());
    newer.reset();
    EXPECT_TRUE(ModalKeyCapture::isActive()) << "the other card still captures the keyboard";
    older.reset();
    EXPECT_FALSE(ModalKeyCapture::isActive());
    press(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(editor->text(), QStringLiteral("ca"));
}

TEST_F(KeyMonitorTest, AMenuShortcutDoesNotFireWhileAMonitorTakesItsKey) {
    std::vector<int> heard;
    {
        KeyMonitor card(recorder(heard, {Qt::Key_W}));
        press(Qt::Key_W, Qt::ControlModifier, "\x17");
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(heard, std::vector<int>{Qt::Key_W}) << "heard once, not once more for the press itself";
    }
    {
        KeyMonitor card(recorder(heard, {})); // passes chords on to the application
        press(Qt::Key_W, Qt::ControlModifier, "\x17");
        EXPECT_EQ(closed, 1);
    }
    EXPECT_TRUE(editor->text().isEmpty());
}

TEST_F(KeyMonitorTest, ACardClosedByItsKeyLetsNothingOfThatKeyThrough) {
    std::unique_ptr<KeyMonitor> card;
    card = std::make_unique<KeyMonitor>([&](QKeyEvent* event) {
        if (event->key() != Qt::Key_Escape)
            return false;
        card.reset();
        return true;
    });
    int escapes = 0;
    QObject::connect(editor, &QLineEdit::textChanged, [&] { ++escapes; });
    press(Qt::Key_Escape);
    EXPECT_FALSE(card);
    EXPECT_FALSE(ModalKeyCapture::isActive());
    press(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
    EXPECT_EQ(escapes, 1);
}

} // namespace
} // namespace kelvra
