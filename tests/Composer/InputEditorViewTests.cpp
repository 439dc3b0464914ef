// The composer's view offscreen with real key, mouse and focus events.
#include "ComposerFixture.h"

#include "Blocks/KeyMonitor.h"
#include "Blocks/ComposerMenuView.h"
#include "Composer/ComposerTextEdit.h"
#include "Composer/InputEditorView.h"
#include "DesignSystem/DropSignalOverlay.h"
#include "support/ManualScheduler.h"
#include "Panes/PaneActivation.h"
#include "PaneViews/PaneClickFocusActivator.h"
#include "PaneViews/PaneClickRouter.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

class ComposerViewTest : public testing::Test {
protected:
    void SetUp() override {
        libraries.load();
        window.resize(640, 480);
        layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        layout->addStretch();
        view = addComposer(session);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    }

    InputEditorView* addComposer(test::RecordingSession& forSession) {
        auto* composer = new InputEditorView(forSession, libraries.history, libraries.slashCommands, libraries.skills,
                                             libraries.engine, &window, scheduler);
        layout->addWidget(composer);
        composer->apply(inputs);
        return composer;
    }

    // A key as the window delivers it: to whatever has the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
                      bool autoRepeat = false) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &release);
    }

    void focusComposer(InputEditorView* composer) {
        composer->editor()->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return composer->editor()->hasFocus(); }));
    }

    QString editorText(InputEditorView* composer = nullptr) const {
        return (composer ? composer : view)->editor()->toPlainText();
    }

    // The composer over its pane's background, laid out as the next turn of the event loop would.
    void savePicture(QWidget* widget, const std::string& name) {
        QPalette backdrop = window.palette();
        backdrop.setColor(QPalette::Window, inputs.theme.background.toQColor());
        window.setPalette(backdrop);
        window.setAutoFillBackground(true);
        // Each layout pass can ask its parent for another.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            layout->activate();
        }
        std::filesystem::create_directories(KELVRA_TEST_ARTIFACTS);
        widget->grab().save(QString::fromStdString(std::string(KELVRA_TEST_ARTIFACTS) + "/" + name + ".png"));
    }

    test::ComposerLibraries libraries;
    test::RecordingSession session{libraries.workPath()};
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    InputEditorView::Inputs inputs = [] {
        InputEditorView::Inputs dark;
        dark.theme = Theme::named("Dark");
        return dark;
    }();
    QWidget window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
    InputEditorView* view = nullptr;
};

TEST_F(ComposerViewTest, TypingReachesTheComposerAndHeldReturnSendsOnce) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("echo hi"));
    EXPECT_EQ(view->composer().text(), "echo hi");
    press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    for (int repeat = 0; repeat < 3; ++repeat)
        press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    EXPECT_EQ(session.submitted, std::vector<std::string>{"echo hi"});
    EXPECT_EQ(editorText(), QString());

    // Command-Return that no shortcut took still sends.
    QTest::keyClicks(view->editor(), QStringLiteral("pwd"));
    press(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(session.submitted, (std::vector<std::string>{"echo hi", "pwd"}));
}

TEST_F(ComposerViewTest, ShiftReturnReplacesTheSelectionAndAltReturnDoesNothing) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("abc def"));
    QTextCursor cursor = view->editor()->textCursor();
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    view->editor()->setTextCursor(cursor);
    press(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(editorText(), QStringLiteral("abc \n"));
    EXPECT_EQ(view->composer().text(), "abc \n");

    press(Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
    EXPECT_EQ(editorText(), QStringLiteral("abc \n"));
    EXPECT_TRUE(session.submitted.empty());
}

TEST_F(ComposerViewTest, ReturnBelongsToAnInputMethodWhileItComposes) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("echo "));
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(view->editor(), &composing);
    press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(session.submitted.empty());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(view->editor(), &commit);
    EXPECT_EQ(view->composer().text(), "echo 你");
    press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(session.submitted, std::vector<std::string>{"echo 你"});
}

TEST_F(ComposerViewTest, ReturnPassesWhileAModalCardCapturesTheKeyboard) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("ls"));
    std::vector<int> heard;
    {
        // A card that lets Return through still owns the keyboard.
        KeyMonitor card([&](QKeyEvent* event) {
            heard.push_back(event->key());
            return false;
        });
        press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    EXPECT_FALSE(heard.empty());
    EXPECT_TRUE(session.submitted.empty());
    EXPECT_EQ(editorText(), QStringLiteral("ls"));
    press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(session.submitted, std::vector<std::string>{"ls"});
}

TEST_F(ComposerViewTest, OnlyTheFocusedComposerOfTwoReacts) {
    test::RecordingSession second{libraries.workPath()};
    InputEditorView* other = addComposer(second);
    view->composer().setText("first");
    other->composer().setText("second");
    focusComposer(other);
    press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(session.submitted.empty());
    EXPECT_EQ(second.submitted, std::vector<std::string>{"second"});
    EXPECT_EQ(editorText(view), QStringLiteral("first"));
}

TEST_F(ComposerViewTest, KeysGoToThePopupThenToTheEditor) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("/"));
    ASSERT_TRUE(view->popupView()->isVisible());
    press(Qt::Key_Down);
    press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(editorText(), QStringLiteral("/release "));
    EXPECT_FALSE(view->popupView()->isVisible());
    EXPECT_EQ(view->editor()->textCursor().position(), editorText().size());

    press(Qt::Key_Escape);
    EXPECT_EQ(editorText(), QString());
    press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); // passed on: the editor types a tab
    EXPECT_EQ(editorText(), QStringLiteral("\t"));

    view->composer().setText("line one\nline two");
    press(Qt::Key_Up); // no walk in a multi-line text: the caret moves
    EXPECT_EQ(view->editor()->textCursor().blockNumber(), 0);
}

TEST_F(ComposerViewTest, MetaCInterruptsAndCtrlCDoesNot) {
    focusComposer(view);
    press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(session.cancels, 0);
    press(Qt::Key_C, Qt::MetaModifier, QStringLiteral("c"));
    EXPECT_EQ(session.cancels, 1);
    EXPECT_EQ(editorText(), QString());
}

TEST_F(ComposerViewTest, AClickOnAPopupRowAcceptsItAsTabDoes) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("cat @sr"));
    ComposerMenuView* menu = view->popupView();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->rowRects().size(), 1u);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->rowRects()[0].center().toPoint());
    EXPECT_EQ(editorText(), QStringLiteral("cat @src/"));
    EXPECT_TRUE(menu->isVisible()); // now listing the folder
    EXPECT_EQ(menu->menu().rows.back().name, "main.cpp");
    EXPECT_TRUE(view->editor()->hasFocus());
}

TEST_F(ComposerViewTest, GrowsToTwelveLinesThenScrolls) {
    const int oneLine = view->editor()->height();
    EXPECT_EQ(view->editor()->visibleLineCount(), 1);
    view->composer().setText("a\n");
    EXPECT_EQ(view->editor()->visibleLineCount(), 2); // the empty last line shows
    EXPECT_GT(view->editor()->height(), oneLine);

    std::string lines;
    for (int line = 1; line <= 5; ++line)
        lines += "line " + std::to_string(line) + (line < 5 ? "\n" : "");
    const int twoLines = view->editor()->height();
    view->composer().setText(lines);
    EXPECT_EQ(view->editor()->visibleLineCount(), 5);
    EXPECT_GT(view->editor()->height(), twoLines);
    for (int line = 6; line <= 20; ++line)
        lines += "\nline " + std::to_string(line);
    view->composer().setText(lines);
    EXPECT_EQ(view->editor()->visibleLineCount(), 12);
    const int twelve = view->editor()->height();
    view->composer().setText(lines.substr(0, lines.rfind("\nline 13")));
    EXPECT_EQ(view->editor()->visibleLineCount(), 12);
    EXPECT_EQ(view->editor()->verticalScrollBar()->maximum(), 0) << "twelve lines fit without scrolling";
    view->composer().setText(lines);
    lines += "\nmore";
    view->composer().setText(lines);
    EXPECT_EQ(view->editor()->height(), twelve);
    EXPECT_GT(view->editor()->verticalScrollBar()->maximum(), 0);

    for (const char* theme : {"Dark", "Light"}) {
        inputs.theme = Theme::named(theme);
        view->apply(inputs);
        view->editor()->setFocus();
        view->finishAnimations();
        savePicture(view, std::string("composer-twelve-lines-") + theme);
    }
}

TEST_F(ComposerViewTest, PopupGhostAndBranchAsTheUserSeesThem) {
    session.branch = "feature/login";
    libraries.history.record("git status --short", libraries.workPath());
    inputs.isPaneFocused = true;
    for (const char* theme : {"Dark", "Light"}) {
        inputs.theme = Theme::named(theme);
        view->apply(inputs);
        emit session.gitBranchChanged();
        view->composer().setText("git st");
        view->finishAnimations();
        savePicture(view, std::string("composer-ghost-") + theme);
        view->composer().setText("/");
        view->finishAnimations();
        savePicture(view, std::string("composer-slash-popup-") + theme);
        view->composer().setText("cat @");
        savePicture(view, std::string("composer-at-popup-") + theme);
    }
    EXPECT_EQ(view->composer().suggestion(), std::nullopt); // the popup hides the ghost
    view->composer().setText("git st");
    EXPECT_EQ(view->composer().suggestion(), "git status --short");
}

TEST_F(ComposerViewTest, FocusFollowsThePaneUnlessItsFindBarIsOpen) {
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return other->hasFocus(); }));
    inputs.isPaneFocused = true;
    inputs.isFindOpen = true;
    view->apply(inputs);
    scheduler->advance(200ms);
    EXPECT_TRUE(other->hasFocus());

    inputs.isFindOpen = false;
    view->apply(inputs);
    EXPECT_TRUE(view->editor()->hasFocus());

    // The find bar opens after the first attempt: the later ones must not pull focus back.
    inputs.isPaneFocused = false;
    view->apply(inputs);
    inputs.isPaneFocused = true;
    view->apply(inputs);
    other->setFocus();
    inputs.isFindOpen = true;
    view->apply(inputs);
    scheduler->advance(200ms);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(ComposerViewTest, AComposerShownAMomentLaterStillTakesTheFocus) {
    auto* host = new QWidget(&window);
    auto* hostLayout = new QVBoxLayout(host);
    host->hide();
    layout->addWidget(host);
    test::RecordingSession late{libraries.workPath()};
    auto* composer = new InputEditorView(late, libraries.history, libraries.slashCommands, libraries.skills,
                                         libraries.engine, host, scheduler);
    hostLayout->addWidget(composer);
    inputs.isPaneFocused = true;
    composer->apply(inputs);
    scheduler->advance(0ms);
    // While the pane is being built something else takes the keyboard; the last attempt wins it back.
    host->show();
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return other->hasFocus(); }));
    scheduler->advance(InputEditorView::kLateFocusDelay);
    EXPECT_TRUE(composer->editor()->hasFocus());
}

TEST_F(ComposerViewTest, InjectedTextReplacesTheTextOnceAndFocusesTheEditor) {
    other->setFocus();
    view->composer().setText("typed");
    int cleared = 0;
    inputs.injectedText = QStringLiteral("fix the login bug");
    inputs.clearInjectedText = [&] {
        ++cleared;
        inputs.injectedText.reset();
        view->apply(inputs); // the binding is written back at once
    };
    view->apply(inputs);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(editorText(), QStringLiteral("fix the login bug"));
    EXPECT_TRUE(view->editor()->hasFocus());
    view->apply(inputs);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(editorText(), QStringLiteral("fix the login bug"));
}

TEST_F(ComposerViewTest, ForwardedDropsAreInsertedOnce) {
    view->composer().setText("ls");
    int cleared = 0;
    inputs.forwardedDropURLs = QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(libraries.workPath() + "/alpha.txt")),
                                           QUrl::fromLocalFile(QString::fromStdString(libraries.workPath() + "/my file.txt"))};
    inputs.clearForwardedDrops = [&] { ++cleared; };
    view->apply(inputs);
    inputs.forwardedDropURLs.reset();
    view->apply(inputs);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(editorText(), QStringLiteral("ls alpha.txt \"my file.txt\" "));
    EXPECT_EQ(view->editor()->textCursor().position(), editorText().size());
}

TEST_F(ComposerViewTest, FilesDroppedOnTheComposerArriveOnceAsPaths) {
    focusComposer(view);
    QTest::keyClicks(view->editor(), QStringLiteral("ls"));
    QMimeData data;
    const QList<QUrl> files{QUrl::fromLocalFile(QString::fromStdString(libraries.workPath() + "/my file.txt")),
                            QUrl::fromLocalFile(QString::fromStdString(libraries.workPath() + "/src/main.cpp"))};
    data.setUrls(files);
    data.setText(files[0].toString() + "\n" + files[1].toString()); // file managers add the paths as text
    const QPoint at = view->editor()->mapTo(&window, view->editor()->rect().center());
    QDragMoveEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, QEvent::DragEnter);
    QApplication::sendEvent(window.windowHandle(), &enter);
    EXPECT_TRUE(view->isDropTargeted());
    auto* overlay = view->findChild<DropSignalOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(test::waitUntil([&] { return overlay->fade() >= 1; }));
    savePicture(view, "composer-drop-target-Dark");
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &drop);
    EXPECT_FALSE(view->isDropTargeted());
    EXPECT_EQ(editorText(), QStringLiteral("ls \"my file.txt\" src/main.cpp "));
    EXPECT_EQ(view->editor()->textCursor().position(), editorText().size());
}

TEST_F(ComposerViewTest, AClickIntoTheEditorFocusesItsPaneAndKeyboardFocusDoesNot) {
    PaneClickRouter::shared().install();
    int activated = 0;
    int scope = 0;
    PaneActivationKey.write(view, PaneActivation{Uuid::random(), &scope, [&] { ++activated; }});
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return other->hasFocus(); }));
    const QPoint at = view->editor()->viewport()->mapTo(&window, view->editor()->viewport()->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(test::waitUntil([&] { return view->editor()->hasFocus(); }));
    EXPECT_EQ(activated, 1);

    const int clicks = activated;
    other->setFocus();
    press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    inputs.isPaneFocused = true;
    view->apply(inputs); // focus by the pane, not by a click
    EXPECT_TRUE(view->editor()->hasFocus());
    EXPECT_EQ(activated, clicks);
}

} // namespace
} // namespace kelvra
