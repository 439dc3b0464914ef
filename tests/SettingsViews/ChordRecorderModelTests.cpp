// The chord recorder with real key presses: what ends recording, what is refused, what reaches
// `record`, and that every press of every window goes to the recorder while it listens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "KeyboardPageFixture.h"
#include "SettingsViews/ChordRecorderModel.h"
#include "support/ManualScheduler.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using namespace ModifierFlag;

// A window with a text field that records what reaches it.
struct FieldWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);

    FieldWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.resize(240, 60);
    }
    void activate() {
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Handles the presses the monitor deferred to the next turn of the loop.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

class ChordRecorderTest : public testing::Test {
protected:
    ChordRecorderTest() {
        recorder.setRecord([this](const std::optional<KeyChord>& chord) {
            calls.push_back(chord);
            return answer;
        });
        first.activate();
    }

    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    ChordRecorderModel recorder{scheduler};
    std::vector<std::optional<KeyChord>> calls;
    std::optional<QString> answer; // what `record` answers
    FieldWindow first;
};

TEST_F(ChordRecorderTest, EscapeEndsRecordingWithoutBinding) {
    recorder.startRecording();
    press(first.field, Qt::Key_Escape);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(recorder.rejection().has_value());
}

TEST_F(ChordRecorderTest, BareLetterIsRefusedForTwoPointSixSecondsAndAnotherRestartsIt) {
    recorder.startRecording();
    press(first.field, Qt::Key_A);
    EXPECT_EQ(recorder.rejection(), "Add Meta, Alt or Ctrl — a bare key would clash with typing");
    scheduler->advance(2000ms);
    press(first.field, Qt::Key_B);
    scheduler->advance(2000ms); // 4.0 s after the first, 2.0 s after the second
    EXPECT_TRUE(recorder.rejection().has_value());
    scheduler->advance(600ms);
    EXPECT_FALSE(recorder.rejection().has_value());
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(first.field->text().isEmpty());
}

TEST_F(ChordRecorderTest, ShiftWithALetterIsIgnoredSilently) {
    recorder.startRecording();
    press(first.field, Qt::Key_A, Qt::ShiftModifier);
    press(first.field, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_FALSE(recorder.rejection().has_value());
    EXPECT_TRUE(calls.empty());
}

struct KeyRow {
    std::string name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::optional<KeyChord> recorded; // none: the bare-key message instead
};

class ChordRecorderKeys : public ChordRecorderTest, public testing::WithParamInterface<KeyRow> {};

TEST_P(ChordRecorderKeys, NamedKeysNeedAPrimaryModifierFunctionKeysDoNot) {
    const KeyRow& row = GetParam();
    recorder.startRecording();
    press(first.field, row.key, row.modifiers);
    if (row.recorded) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], row.recorded);
        EXPECT_FALSE(recorder.isRecording());
    } else {
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(recorder.rejection(), ChordRecorderModel::bareKeyMessage());
        EXPECT_TRUE(recorder.isRecording());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChordRecorder, ChordRecorderKeys,
    testing::Values(KeyRow{"BareReturn", Qt::Key_Return, Qt::NoModifier, std::nullopt},
                    KeyRow{"BareTab", Qt::Key_Tab, Qt::NoModifier, std::nullopt},
                    KeyRow{"BareLeft", Qt::Key_Left, Qt::NoModifier, std::nullopt},
                    KeyRow{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, KeyChord{"return", command}},
                    KeyRow{"MetaTab", Qt::Key_Tab, Qt::MetaModifier, KeyChord{"tab", control}},
                    KeyRow{"AltShiftLeft", Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier,
                           KeyChord{"left", option | shift}},
                    KeyRow{"BareF5", Qt::Key_F5, Qt::NoModifier, KeyChord{"f5", 0}},
                    KeyRow{"CtrlShiftT", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier,
                           KeyChord{"t", command | shift}}),
    [](const testing::TestParamInfo<KeyRow>& row) { return row.param.name; });

TEST_F(ChordRecorderTest, ARefusedChordKeepsRecordingAnAcceptedOneEndsIt) {
    recorder.startRecording();
    answer = QStringLiteral("Ctrl+T is taken by New Tab");
    press(first.field, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(recorder.rejection(), "Ctrl+T is taken by New Tab");
    EXPECT_TRUE(recorder.isRecording());

    answer.reset();
    press(first.field, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.rejection().has_value());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (KeyChord{"y", command | option}));
}

struct RemovalRow {
    std::string name;
    Qt::Key key;
    bool allowsUnassign;
    std::optional<QString> answer;
    bool stillRecording;
};

class ChordRecorderRemoval : public ChordRecorderTest, public testing::WithParamInterface<RemovalRow> {};

TEST_P(ChordRecorderRemoval, RemovesThroughRecordWithNoChord) {
    const RemovalRow& row = GetParam();
    recorder.setAllowsUnassign(row.allowsUnassign);
    answer = row.answer;
    recorder.startRecording();
    press(first.field, row.key);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].has_value());
    EXPECT_EQ(recorder.isRecording(), row.stillRecording);
    EXPECT_EQ(recorder.rejection(), row.answer);
}

INSTANTIATE_TEST_SUITE_P(
    ChordRecorder, ChordRecorderRemoval,
    testing::Values(RemovalRow{"BackspaceRemoves", Qt::Key_Backspace, true, std::nullopt, false},
                    RemovalRow{"DeleteRemoves", Qt::Key_Delete, true, std::nullopt, false},
                    RemovalRow{"RefusedOnAKeptShortcut", Qt::Key_Backspace, false,
                               QStringLiteral("The Kesta bar keeps a shortcut — record a different one"), true},
                    RemovalRow{"SilentOnAKeptShortcut", Qt::Key_Backspace, false, std::nullopt, true}),
    [](const testing::TestParamInfo<RemovalRow>& row) { return row.param.name; });

TEST_F(ChordRecorderTest, PressesOfEveryWindowGoToTheRecorder) {
    FieldWindow second;
    second.activate();
    QAction quit(&second.window);
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    second.window.addAction(&quit);
    QSignalSpy quits(&quit, &QAction::triggered);

    answer = QStringLiteral("Ctrl+Q is reserved for Quit Kelvra");
    recorder.startRecording();
    press(second.field, Qt::Key_X);
    press(second.field, Qt::Key_Q, Qt::ControlModifier);
    press(first.field, Qt::Key_Z);
    EXPECT_TRUE(second.field->text().isEmpty());
    EXPECT_TRUE(first.field->text().isEmpty());
    EXPECT_EQ(quits.count(), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (KeyChord{"q", command}));

    // Once recording ends, keys type and shortcuts fire again.
    recorder.stopRecording();
    press(second.field, Qt::Key_X);
    press(second.field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(second.field->text(), "x");
    EXPECT_EQ(quits.count(), 1);
}

TEST_F(ChordRecorderTest, APressQueuedWhenRecordingStopsIsDropped) {
    recorder.startRecording();
    QTest::keyClick(first.field, Qt::Key_K, Qt::ControlModifier);
    recorder.stopRecording();
    settle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChordRecorderTest, TheSettingsSearchEndsRecording) {
    recorder.startRecording();
    recorder.noteSearchInteraction();
    EXPECT_FALSE(recorder.isRecording());

    recorder.startRecording();
    recorder.setSettingsSearchActive(false);
    EXPECT_TRUE(recorder.isRecording());
    recorder.setSettingsSearchActive(true);
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(ChordRecorderTest, EnteringOrLeavingRecordingClearsTheRefusal) {
    recorder.startRecording();
    press(first.field, Qt::Key_A);
    ASSERT_TRUE(recorder.rejection().has_value());
    recorder.stopRecording();
    EXPECT_FALSE(recorder.rejection().has_value());
    recorder.show(QStringLiteral("refused"));
    recorder.startRecording();
    EXPECT_FALSE(recorder.rejection().has_value());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

// A menu action's shortcut follows the chord recorded on the page at once, gives way to the
// Kesta bar's chord, and does not fire while the recorder listens.
class RecordedMenuShortcut : public test::KeyboardPageTest {
protected:
    void SetUp() override {
        window.activate();
        window.window.addAction(&action);
        const auto follow = [this] {
            action.setShortcut(app->menuShortcut(ShortcutAction::dashboard).value_or(QKeySequence()));
        };
        follow();
        QObject::connect(app.get(), &AppModel::settingsChanged, &action, follow);
        recorder.setAllowsUnassign(true);
        recorder.setRecord([this](const std::optional<KeyChord>& chord) {
            return page->record(chord, ShortcutAction::dashboard);
        });
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window.field, key, modifiers);
        settle();
    }

    FieldWindow window;
    QAction action;
    ChordRecorderModel recorder{scheduler};
};

TEST_F(RecordedMenuShortcut, FollowsTheRecordedChord) {
    QSignalSpy triggered(&action, &QAction::triggered);
    EXPECT_TRUE(action.shortcut().isEmpty());

    recorder.startRecording();
    press(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(action.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y));
    EXPECT_EQ(triggered.count(), 0);

    press(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered.count(), 1);

    // The Kesta bar set to the same chord (in the settings file, say) takes the key.
    setShortcuts(app->settings().shortcutOverrides, AssistantShortcut{"y", command | option});
    EXPECT_TRUE(action.shortcut().isEmpty());

    // Backspace on the row removes the chord.
    setShortcuts(app->settings().shortcutOverrides);
    recorder.startRecording();
    press(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(action.shortcut().isEmpty());
    test::KeyboardPageTest::savedSettingsOnce(
        [](const Json& saved) { return saved["shortcutOverrides"].empty(); });
}

TEST_F(RecordedMenuShortcut, KestaRowRefusesRemovalAndKeepsListening) {
    recorder.setAllowsUnassign(false);
    recorder.setRecord([this](const std::optional<KeyChord>& chord) { return page->recordAssistant(chord); });
    recorder.startRecording();
    press(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.rejection(), "The Kesta bar keeps a shortcut — record a different one");
    press(Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(app->settings().assistantBarShortcut, (AssistantShortcut{"k", option}));
}

} // namespace
} // namespace kelvra
