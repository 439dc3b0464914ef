// The find bar, the passthrough bar and the AI chat bar offscreen with real key events; the
// passthrough bar writes to the recording pty helper, which keeps every byte it reads.
#include "Blocks/ComposerMenuView.h"
#include "Blocks/RawKeyCapture.h"
#include "DesignSystem/DropSignalOverlay.h"
#include "Terminal/TerminalAIChat.h"
#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalSession.h"
#include "TerminalViews/TerminalFindBar.h"
#include "TerminalViews/TerminalInputBars.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FindBarTest : public testing::Test {
protected:
    void SetUp() override {
        TerminalFindBar::Callbacks callbacks;
        callbacks.onNext = [this] { calls += "n"; };
        callbacks.onPrevious = [this] { calls += "p"; };
        callbacks.onClose = [this] { calls += "c"; };
        bar = new TerminalFindBar(model, Theme::named("Dark"), callbacks, &window);
        other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    }

    QWidget window;
    TerminalFindModel model;
    TerminalFindBar* bar = nullptr;
    QLineEdit* other = nullptr;
    std::string calls;
};

TEST_F(FindBarTest, KeysInTheFieldNavigateAndCloseAndEditTheQuery) {
    ASSERT_TRUE(waitUntil([&] { return bar->field()->hasFocus(); })) << "the caret lands in the field when shown";
    EXPECT_EQ(bar->counter()->text(), "0/0");
    EXPECT_FALSE(bar->previousButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    EXPECT_TRUE(bar->closeButton()->isEnabled());

    QTest::keyClicks(bar->field(), "abc");
    EXPECT_EQ(model.query(), "abc") << "every edit reaches the model at once";
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(bar->field(), Qt::Key_Down);
    QTest::keyClick(bar->field(), Qt::Key_Up);
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_EQ(calls, "npnpc") << "even with no matches";
    EXPECT_EQ(bar->field()->text(), "abc");

    // Return repeats while held; the arrows act once per press.
    calls.clear();
    QTest::keyPress(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, "\r", true);
    QApplication::sendEvent(bar->field(), &repeat);
    QApplication::sendEvent(bar->field(), &repeat);
    EXPECT_EQ(calls, "ppp");
}

TEST_F(FindBarTest, CaseToggleFlipsTheModelAndTheFocusTokenPutsTheCaretBack) {
    QTest::mouseClick(bar->caseToggle(), Qt::LeftButton);
    EXPECT_TRUE(model.caseSensitive());
    EXPECT_TRUE(bar->caseToggle()->isChecked());
    QTest::mouseClick(bar->caseToggle(), Qt::LeftButton);
    EXPECT_FALSE(model.caseSensitive());

    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    bar->setFocusToken(1);
    ASSERT_TRUE(waitUntil([&] { return bar->field()->hasFocus(); }));
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(calls, "c");
}

// A pane whose program is the pty helper recording every byte it reads.
class PassthroughTest : public testing::Test {
protected:
    void open(const std::string& modes, std::optional<CLIAgent> agent, const char* theme = "Dark") {
        session = std::make_unique<TerminalSession>(Uuid::random(), dir.path().string(),
                                                    TerminalEnginePreference::ghostty, true, std::nullopt);
        session->start("exec '" + std::string(KELVRA_PTY_HELPER) + "' record '" + record.string() + "' " + modes, {}, {});
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(record.string() + ".ready"); }));
        // The shell's own bracketed-paste switch (on at its prompt, off as it runs the helper)
        // may still be unread when the helper is ready: wait for the mode the helper asked for.
        const bool paste = modes.find("paste") != std::string::npos;
        ASSERT_TRUE(waitUntil([&] { return session->bracketedPasteEnabled() == paste; }));
        CommandPassthroughBar::Callbacks callbacks = given;
        callbacks.onTypedInput = [this] { ++typedInputs; };
        callbacks.onKeystroke = [this](const PromptKeystroke& k) { keystrokes.push_back(k); };
        bar = std::make_unique<CommandPassthroughBar>(*session, Theme::named(theme), 13, callbacks);
        bar->setAgent(agent);
        bar->clipboard = [this]() -> const QMimeData* { return &clipboard; };
        bar->imagePaste = [](const QMimeData&) { return std::optional<QString>(); };
    }

    ~PassthroughTest() override {
        bar.reset();
        if (session) {
            session->terminate();
            waitUntil([&] { return !session->isShellRunning(); }, 10s);
        }
    }

    bool key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        return bar->handleKey(&event);
    }

    bool recorded(const std::string& expected) {
        return waitUntil([&] { return fileText(record) == expected; }, 20s);
    }

    // Callbacks a test sets before open(); the typing and keystroke ones are the fixture's.
    CommandPassthroughBar::Callbacks given;
    test::TempDir dir{"kelvra-passthrough"};
    std::filesystem::path record = dir.path() / "read";
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<CommandPassthroughBar> bar;
    QMimeData clipboard;
    int typedInputs = 0;
    std::vector<PromptKeystroke> keystrokes;
};

TEST_F(PassthroughTest, KeysReachTheProgramNavigationIsNotTypingAndAppChordsPassOn) {
    open("raw", CLIAgent::codex);
    EXPECT_TRUE(key(Qt::Key_A, {}, "a"));
    EXPECT_TRUE(key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)))) << "an agent gets Ctrl+C as a key";
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_FALSE(key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, "X")) << "left to the application";
    EXPECT_FALSE(key(Qt::Key_Shift, Qt::ShiftModifier)) << "a key without an encoding";
    ASSERT_TRUE(recorded("a\x03\x1b[D")) << fileText(record);
    EXPECT_EQ(typedInputs, 2);
    EXPECT_EQ(keystrokes.size(), 3u);
}

TEST_F(PassthroughTest, PastingKeepsAgentLinesInThePromptAndPlainCommandsRaw) {
    open("raw", CLIAgent::codex);
    clipboard.setText("a\nb");
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    ASSERT_TRUE(recorded("a\x1b\rb")) << fileText(record);
    EXPECT_EQ(keystrokes.back(), PromptKeystroke::typed("a\nb"));

    bar->setAgent(std::nullopt);
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    ASSERT_TRUE(recorded("a\x1b\rba\nb")) << fileText(record);

    clipboard.clear();
    EXPECT_FALSE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V")) << "nothing to paste";
}

TEST_F(PassthroughTest, BracketedPasteGoesThroughTheSessionWithoutMarkersInThePayload) {
    open("raw paste", std::nullopt);
    clipboard.setText("x\x1b[201~y");
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    ASSERT_TRUE(recorded("\x1b[200~xy\x1b[201~")) << fileText(record);
}

TEST_F(PassthroughTest, QueuedTextForAPlainCommandIsNeverSubmittedLineByLine) {
    open("raw", std::nullopt);
    bar->takeInjectedText("make\nmake install\n");
    ASSERT_TRUE(recorded("make make install")) << fileText(record);
    EXPECT_EQ(typedInputs, 0) << "queued text is reported, not counted as typing";
    EXPECT_EQ(keystrokes.size(), 1u);
}

TEST_F(PassthroughTest, DroppedPathsAreRelativeInsideAndQuotedWhenNeeded) {
    open("raw", std::nullopt);
    std::filesystem::create_directories(dir.path() / "src");
    bar->insertDroppedPaths({QUrl::fromLocalFile(QString::fromStdString((dir.path() / "src/a.txt").string())),
                             QUrl::fromLocalFile(QString::fromStdString((dir.path() / "src/b c.txt").string())),
                             QUrl::fromLocalFile("/etc/hosts")});
    ASSERT_TRUE(recorded("src/a.txt \"src/b c.txt\" /etc/hosts ")) << fileText(record);
}

TEST_F(PassthroughTest, CtrlCWithoutAnAgentCancelsThroughTheSessionAndReportsNothing) {
    open("raw", std::nullopt);
    EXPECT_TRUE(key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3))));
    ASSERT_TRUE(recorded("\x03")) << fileText(record);
    EXPECT_TRUE(keystrokes.empty());
    EXPECT_EQ(typedInputs, 0);
}

Skill namedSkill(const std::string& name) {
    Skill skill;
    skill.name = name;
    skill.description = "does " + name;
    skill.body = "body";
    return skill;
}

// In both themes, with a picture of each.
class PassthroughPictureTest : public PassthroughTest, public testing::WithParamInterface<const char*> {
protected:
    void savePicture(const std::string& name) {
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        const std::filesystem::path folder = KELVRA_TEST_ARTIFACTS;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(bar->grab().save(QString::fromStdString((folder / (name + "-" + GetParam() + ".png")).string())));
    }
};

INSTANTIATE_TEST_SUITE_P(Themes, PassthroughPictureTest, testing::Values("Dark", "Light"));

TEST_P(PassthroughPictureTest, TheSkillPopupStandsAboveTheRowAndAPickErasesTheQueryAndItsMarker) {
    given.suggestSkills = [](const std::string& query) {
        std::vector<Skill> found;
        for (const char* name : {"review", "revert", "deploy"})
            if (std::string(name).starts_with(query))
                found.push_back(namedSkill(name));
        return found;
    };
    given.onAttachSkill = [](const Skill& skill) { return std::optional<std::string>("use " + skill.name); };
    open("raw", CLIAgent::codex, GetParam());
    bar->resize(720, bar->sizeHint().height());
    bar->show();
    QApplication::processEvents();
    EXPECT_GE(bar->label()->width(), bar->label()->fontMetrics().horizontalAdvance(bar->labelText()))
        << "the label is shown whole where there is room";
    const int rowOnly = bar->sizeHint().height();
    EXPECT_FALSE(bar->skillMenu()->isVisibleTo(bar.get()));
    for (const char c : std::string("#rev"))
        EXPECT_TRUE(key(c == '#' ? Qt::Key_NumberSign : Qt::Key_A + (c - 'a'), {}, QString(QChar(c))));
    ASSERT_TRUE(bar->skillMenu()->isVisibleTo(bar.get()));
    ASSERT_EQ(bar->skillMenu()->menu().rows.size(), 2u);
    // The popup is part of the panel, over its status row: the bar grows by its height.
    EXPECT_GE(bar->sizeHint().height(), rowOnly + bar->skillMenu()->sizeHint().height());
    bar->resize(720, bar->sizeHint().height());
    QApplication::processEvents();
    EXPECT_LT(bar->skillMenu()->geometry().bottom(), bar->height() - rowOnly + 8);

    savePicture("passthrough-skill-popup");
    const QPoint second = bar->skillMenu()->rowRects().at(1).center().toPoint();
    QTest::mouseClick(bar->skillMenu(), Qt::LeftButton, {}, second);
    ASSERT_TRUE(recorded("#rev\x7f\x7f\x7f\x7fuse revert ")) << fileText(record);
    EXPECT_FALSE(bar->skillMenu()->isVisibleTo(bar.get())) << "the pick ends the mention";
}

TEST_P(PassthroughPictureTest, AFileDraggedOverTheBarShowsTheDropSignalUntilItLeaves) {
    open("raw", CLIAgent::codex, GetParam());
    bar->resize(480, bar->sizeHint().height());
    bar->show();
    ASSERT_TRUE(waitUntil([&] { return bar->windowHandle() && bar->windowHandle()->isExposed(); }));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir.path() / "a.txt").string()))});
    QDragEnterEvent enter(bar->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar->windowHandle(), &enter);
    ASSERT_TRUE(bar->isDropTargeted());
    ASSERT_TRUE(bar->dropOverlay());
    EXPECT_TRUE(bar->dropOverlay()->isVisibleTo(bar.get()));
    // It covers the panel inside the bar's outer padding.
    EXPECT_EQ(bar->dropOverlay()->geometry(), bar->rect().adjusted(8, 8, -8, -8));
    ASSERT_TRUE(waitUntil([&] { return bar->dropOverlay()->fade() == 1; }));
    savePicture("passthrough-drop");

    QDragLeaveEvent leave;
    QApplication::sendEvent(bar->windowHandle(), &leave);
    EXPECT_FALSE(bar->isDropTargeted());
    ASSERT_TRUE(waitUntil([&] { return !bar->dropOverlay()->isVisible(); })) << "it fades out and goes";
}

class FakeChat final : public TerminalAIChat {
public:
    std::string modelName() const override { return "fake"; }
    Surface surface() const override { return Surface::block; }
    std::string workingDirectory() const override { return "/"; }
    bool isAwaitingReply() const override { return false; }
    bool hasEnded() const override { return false; }
    void begin() override {}
    void abandon() override {}
    bool handleKey(const QKeyEvent& event) override {
        keys.push_back(event.key());
        return true;
    }
    std::vector<int> keys;
};

TEST(AIChatInputBar, HandsKeysToTheChatAndDeclinesThemOnceItHasGone) {
    test::TempDir dir{"kelvra-chat"};
    TerminalSession session(Uuid::random(), dir.path().string(), TerminalEnginePreference::ghostty, false,
                            std::nullopt);
    auto chat = std::make_shared<FakeChat>();
    session.setAIChat(chat);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* bar = new AIChatInputBar(session, Theme::named("Dark"), 13, &window);
    layout->addWidget(other);
    layout->addWidget(bar);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    bar->setPaneFocused(true);
    ASSERT_TRUE(waitUntil([&] { return bar->keyCapture()->hasFocus() && bar->isKeyFocused(); }));

    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    bar->setRefocusToken(1);
    ASSERT_TRUE(waitUntil([&] { return bar->keyCapture()->hasFocus(); })) << "the token brings the keyboard back";

    QTest::keyClick(bar->keyCapture(), Qt::Key_Return);
    EXPECT_EQ(chat->keys, std::vector<int>{Qt::Key_Return});
    session.setAIChat(nullptr);
    QKeyEvent late(QEvent::KeyPress, Qt::Key_A, {}, "a");
    EXPECT_FALSE(bar->handleKey(&late));
}

} // namespace
} // namespace kelvra
