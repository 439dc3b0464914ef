// The terminal pane view over real shells in real pseudo-terminals, offscreen, with real events.
#include "TerminalPaneFixture.h"

#include "LockAndAccountFixture.h"

#include "Blocks/AltScreenView.h"
#include "Blocks/LazyLineLayout.h"
#include "Blocks/SelectableOutputText.h"
#include "DesignSystem/Presence.h"
#include "Blocks/RawKeyCapture.h"
#include "Composer/ComposerTextEdit.h"
#include "Composer/InputEditorView.h"
#include "Composer/InputComposer.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalFindSessionSource.h"
#include "Terminal/TerminalSession.h"
#include "TerminalViews/TerminalBlockList.h"
#include "TerminalViews/TerminalFindBar.h"
#include "TerminalViews/TerminalInputBars.h"
#include "TerminalViews/TerminalPaneView.h"
#include "support/ProcessProbe.h"
#include "support/QtWait.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTextLayout>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <fstream>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

class PaneViewTest : public test::TerminalPaneTest {
protected:
    TerminalPaneView& show(const Uuid& pane, QSize size = {720, 420}, bool paneFocused = true) {
        auto* view = new TerminalPaneView(*model, session(pane), pane, paneFocused);
        views.emplace_back(view);
        view->resize(size);
        view->show();
        QApplication::setActiveWindow(view);
        EXPECT_TRUE(waitUntil([&] { return view->isActiveWindow(); }));
        return *view;
    }

    ~PaneViewTest() override {
        views.clear();
        test::releaseAllTerminals(*model);
    }


    static bool sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    void savePicture(QWidget& view, const std::string& name) {
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        const std::filesystem::path folder = KELVRA_TEST_ARTIFACTS;
        std::filesystem::create_directories(folder);
        const QImage picture = view.grab().toImage();
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / (name + ".png")).string())));
        // The pane is drawn over the theme's own background, to its edges.
        EXPECT_EQ(picture.pixelColor(1, picture.height() - 2).rgb(), model->theme().background.toQColor().rgb()) << name;
    }

    std::vector<std::unique_ptr<TerminalPaneView>> views;
};

TEST_F(PaneViewTest, ACommandBecomesABlockAndALongOneSwitchesToThePassthroughBarUntilInterrupted) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    ASSERT_TRUE(view.composer());
    EXPECT_EQ(view.mode(), TerminalPaneLayout::Mode::blocksLayout);

    const std::vector<Block>& blocks = run(pane, "echo made-by-a-block");
    ASSERT_FALSE(blocks.empty());
    ASSERT_TRUE(waitUntil([&] { return view.blockList()->blockView(blocks.back().id) != nullptr; }));

    session(pane).submit("sleep 30");
    ASSERT_TRUE(waitUntil([&] { return view.passthroughBar() != nullptr; }));
    EXPECT_EQ(view.composer(), nullptr) << "the composer goes while the command runs";
    EXPECT_EQ(view.passthroughBar()->labelText(), "sleep is running — keyboard goes to the program");
    EXPECT_EQ(view.passthroughBar()->hintText(), "Ctrl+C interrupt · Ctrl+Shift+V paste");
    ASSERT_TRUE(waitUntil([&] { return view.passthroughBar()->keyCapture()->hasFocus(); }))
        << "the bar takes the keyboard in a focused pane";

    TerminalSession& shell = session(pane);
    ASSERT_TRUE(waitUntil([&] { return test::programHoldsTerminal(shell.pty().masterFD(), shell.pty().childPID()); }));
    const auto interrupted = [&] { return !shell.currentBlock() && view.composer() != nullptr; };
    for (int attempt = 0; attempt < 10 && !interrupted(); ++attempt) {
        if (CommandPassthroughBar* bar = view.passthroughBar())
            EXPECT_TRUE(sendKey(bar->keyCapture(), Qt::Key_C, Qt::ControlModifier, QString(QChar(3))));
        waitUntil(interrupted, 2s);
    }
    ASSERT_TRUE(interrupted());
    EXPECT_EQ(session(pane).blocks().back().command, "sleep 30");
    EXPECT_EQ(session(pane).blocks().back().status.kind(), BlockStatus::Kind::cancelled);
    EXPECT_EQ(view.passthroughBar(), nullptr);
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    int of(QObject* widget) const { return m_paints.count(widget) ? m_paints.at(widget) : 0; }
    void reset() { m_paints.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        return false;
    }

private:
    std::map<QObject*, int> m_paints;
};

// Streaming output repaints the lines it changed, not what lies behind the pane's opaque
// background, nor the bar under the list, which shows the same command all along.
TEST_F(PaneViewTest, StreamingOutputRepaintsNeitherWhatLiesBehindThePaneNorItsBar) {
    const Uuid pane = openPane();
    waitForShell(pane);
    QWidget backdrop;
    auto* stack = new QVBoxLayout(&backdrop);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* view = new TerminalPaneView(*model, session(pane), pane, false, &backdrop);
    stack->addWidget(view);
    backdrop.resize(720, 420);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    session(pane).submit("sleep 0.5; for i in $(seq 1 40); do echo streamed line $i; sleep 0.05; done");
    ASSERT_TRUE(waitUntil([&] { return view->passthroughBar() != nullptr; }));
    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
    PaintCounter paints;
    paints.watch(&backdrop);
    paints.watch(view->passthroughBar());
    const auto streamed = [&](const std::string& line) {
        const std::optional<Block>& running = session(pane).currentBlock();
        return running && running->plainOutput().find(line) != std::string::npos;
    };
    ASSERT_TRUE(waitUntil([&] { return streamed("streamed line 2\n"); }));
    BlockView* running = view->blockList()->currentBlockView();
    ASSERT_TRUE(running);
    paints.watch(running->outputText());
    ASSERT_TRUE(waitUntil([&] { return streamed("streamed line 30\n"); }));
    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
    EXPECT_GT(paints.of(running->outputText()), 0) << "the output was drawn as it came";
    EXPECT_EQ(paints.of(&backdrop), 0);
    EXPECT_EQ(paints.of(view->passthroughBar()), 0);
    EXPECT_EQ(view->testAttribute(Qt::WA_OpaquePaintEvent), model->theme().background.toQColor().alpha() == 255);
}

// Keys typed right after Return, before the shell reports that the command started, land in the
// composer. When the passthrough bar takes over they reach the shell ahead of the keys typed
// next, as in any terminal, and the shell runs the line once the command has ended.
TEST_F(PaneViewTest, KeysTypedBeforeACommandStartsReachTheShellInOrder) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    ASSERT_TRUE(view.composer());
    QWidget* editor = view.composer()->editor();
    const std::filesystem::path out = workFolder() / "ahead.txt";
    QTest::keyClicks(editor, QStringLiteral("sleep 3"));
    QTest::keyClick(editor, Qt::Key_Return);
    // No event is processed in between: the shell has not reported the command yet.
    QTest::keyClicks(editor, QStringLiteral("echo ahead-$((6*7)) > ") + QString::fromStdString(out.string()));
    ASSERT_NE(view.composer(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.passthroughBar() != nullptr; }));
    EXPECT_EQ(view.passthroughBar()->labelText(), "sleep is running — keyboard goes to the program");
    EXPECT_TRUE(sendKey(view.passthroughBar()->keyCapture(), Qt::Key_Return, {}, QStringLiteral("\r")));
    const auto written = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(waitUntil([&] { return written(out) == "ahead-42\n"; }, 20s)) << "the file holds: " << written(out);
    ASSERT_TRUE(waitUntil([&] { return view.composer() != nullptr; }));
    EXPECT_EQ(view.composer()->composer().text(), "") << "nothing was left for the composer";

    // A draft that was never sent is no type-ahead: a command started elsewhere (as the pane
    // agent menu starts one) does not receive it.
    QTest::keyClicks(view.composer()->editor(), QStringLiteral("draft"));
    const std::filesystem::path received = workFolder() / "received.txt";
    session(pane).submit("cat > " + received.string());
    ASSERT_TRUE(waitUntil([&] { return view.passthroughBar() != nullptr; }));
    EXPECT_TRUE(sendKey(view.passthroughBar()->keyCapture(), Qt::Key_D, Qt::ControlModifier, QString(QChar(4))));
    ASSERT_TRUE(waitUntil([&] { return view.composer() != nullptr; }));
    EXPECT_EQ(written(received), "");
}

// A pane split off a moment ago has the keyboard in its composer before the application marks it
// focused: when its command starts, the passthrough bar takes the keyboard from the composer, so
// the keys typed next reach the program instead of no widget at all.
TEST_F(PaneViewTest, ThePassthroughBarTakesTheKeyboardFromTheComposer) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane, {720, 420}, false);
    ASSERT_TRUE(view.composer());
    QWidget* editor = view.composer()->editor();
    editor->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == editor; }));
    session(pane).submit("sleep 3");
    ASSERT_TRUE(waitUntil([&] { return view.passthroughBar() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), view.passthroughBar()->keyCapture());
}

TEST_F(PaneViewTest, AFullScreenProgramSwitchesThePaneToTheGridAndBack) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    session(pane).submit("printf '\\033[?1049h'; read line; printf '\\033[?1049l'");
    ASSERT_TRUE(waitUntil([&] { return view.mode() == TerminalPaneLayout::Mode::nativeGrid; }));
    ASSERT_TRUE(view.grid());
    EXPECT_EQ(view.blockList(), nullptr);
    EXPECT_TRUE(view.gridHint()->isHidden()) << "no hint without an agent or a chat";
    session(pane).sendRaw("\r");
    ASSERT_TRUE(waitUntil([&] { return view.mode() == TerminalPaneLayout::Mode::blocksLayout; }));
    EXPECT_EQ(view.grid(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.composer() != nullptr; }));
}

TEST_F(PaneViewTest, TheTerminalFollowsTheBlockListViewportAndTheFontSize) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane, {700, 500});
    const auto expected = [&] {
        const QSizeF viewport = view.blockList()->scrollArea()->size();
        return *TerminalPaneLayout::gridSize(viewport, TerminalCellMetrics::cellSize(model->settings().fontSize));
    };
    // A command runs under the passthrough bar, whose height is not the composer's: the size is
    // read once the running layout has settled.
    const auto sttySize = [&] {
        TerminalSession& shell = session(pane);
        const std::size_t before = shell.blocks().size();
        shell.submit("read line; stty size");
        EXPECT_TRUE(waitUntil([&] { return view.passthroughBar() != nullptr; }));
        EXPECT_TRUE(waitUntil([&] {
            const auto [columns, rows] = expected();
            return shell.columns() == columns && shell.rows() == rows;
        }));
        const auto [columns, rows] = expected();
        shell.sendRaw("\r");
        EXPECT_TRUE(waitUntil([&] { return shell.blocks().size() > before && !shell.currentBlock(); }));
        return std::pair{QString::fromStdString(shell.blocks().back().plainOutput()).trimmed(),
                         QStringLiteral("%1 %2").arg(rows).arg(columns)};
    };
    // The layout settles over a few turns (the composer's height follows its width).
    const auto settled = [&] {
        return waitUntil([&] {
            const auto [columns, rows] = expected();
            return session(pane).columns() == columns && session(pane).rows() == rows;
        });
    };
    const auto matches = [&] {
        const auto [reported, computed] = sttySize();
        EXPECT_EQ(reported, computed);
        return reported == computed;
    };
    ASSERT_TRUE(settled());
    EXPECT_TRUE(matches());

    view.resize(560, 380);
    ASSERT_TRUE(waitUntil([&] { return view.blockList()->viewportSize().width() < 700; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(matches());

    AppSettings settings = model->settings();
    settings.fontSize += 4;
    model->setSettings(settings);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(matches());
}

TEST_F(PaneViewTest, OpeningFindInAnotherPaneClosesAndClearsThisOne) {
    const Uuid a = openPane();
    const Uuid b = openPane();
    waitForShell(a);
    waitForShell(b);
    TerminalPaneView& viewA = show(a);
    TerminalPaneView& viewB = show(b);
    run(a, "echo needle");

    model->setTerminalFindPaneID(a);
    ASSERT_TRUE(viewA.findBar());
    EXPECT_FALSE(viewB.findBar());
    viewA.findBar()->field()->setFocus();
    QTest::keyClicks(viewA.findBar()->field(), "needle");
    EXPECT_EQ(viewA.findModel().query(), "needle");
    ASSERT_TRUE(waitUntil([&] { return !viewA.findModel().matches().empty(); }))
        << "the query is searched after the debounce";
    EXPECT_NE(viewA.findBar()->counter()->text(), "0/0");

    model->setTerminalFindPaneID(b);
    EXPECT_FALSE(viewA.findBar());
    EXPECT_TRUE(viewA.findModel().matches().empty());
    EXPECT_EQ(viewA.findModel().query(), "needle") << "the query stays for the next time";
    ASSERT_TRUE(viewB.findBar());

    const std::int64_t before = viewB.refocusToken();
    viewB.closeFind();
    EXPECT_FALSE(model->terminalFindPaneID());
    EXPECT_FALSE(viewB.findBar());
    EXPECT_EQ(viewB.refocusToken(), before + 1);
}

TEST_F(PaneViewTest, QueryChangesWhileFindIsClosedDoNotSearch) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    run(pane, "echo needle");
    view.findModel().setQuery("needle");
    EXPECT_FALSE(view.findModel().hasPendingRefresh());
    EXPECT_TRUE(view.findModel().matches().empty());
}

TEST_F(PaneViewTest, QueuedTextIsTakenOnlyByItsOwnPane) {
    const Uuid pane = openPane();
    const Uuid other = Uuid::random();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    model->setPendingInputInjection(std::pair{other, std::string("for another pane")});
    QApplication::processEvents();
    EXPECT_EQ(model->pendingInputInjection()->first, other) << "another pane's text stays queued";
    EXPECT_TRUE(view.composer()->editor()->toPlainText().isEmpty());

    model->setPendingInputInjection(std::pair{pane, std::string("echo queued")});
    ASSERT_TRUE(waitUntil([&] { return view.composer()->editor()->toPlainText() == "echo queued"; }));
    EXPECT_FALSE(model->pendingInputInjection()) << "taken once, then written back as none";
}

TEST_F(PaneViewTest, BlockActionsCopyAndQueueForThisPane) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    const std::vector<Block>& blocks = run(pane, "printf 'a\\nb\\n'");
    const Block block = blocks.back();
    std::vector<QString> copied;
    view.blockList()->copyText = [&](const QString& text) { copied.push_back(text); };
    view.blockList()->handle(BlockView::BlockAction::copyCommand, block);
    view.blockList()->handle(BlockView::BlockAction::copyOutput, block);
    view.blockList()->handle(BlockView::BlockAction::copyBoth, block);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0], "printf 'a\\nb\\n'");
    EXPECT_EQ(copied[1], "a\nb");
    EXPECT_EQ(copied[2], "$ printf 'a\\nb\\n'\na\nb");

    // The pane's composer takes the queued command at once.
    view.blockList()->handle(BlockView::BlockAction::reinputCommandWithSudo, block);
    EXPECT_EQ(view.composer()->editor()->toPlainText(), "sudo printf 'a\\nb\\n'");
    EXPECT_FALSE(model->pendingInputInjection());
    view.blockList()->handle(BlockView::BlockAction::reinputCommand, block);
    EXPECT_EQ(view.composer()->editor()->toPlainText(), "printf 'a\\nb\\n'");

    view.blockList()->handle(BlockView::BlockAction::toggleBookmark, block);
    EXPECT_TRUE(session(pane).blocks().back().isBookmarked);
}

// A point a quarter into the character at a text position of a block's output.
QPointF pointOf(const SelectableOutputText& text, qsizetype position) {
    const LazyLineLayout& lines = text.lines();
    const int index = lines.lineContaining(position);
    const QTextLayout& layout = lines.layout(index);
    const int inLine = int(position - lines.lineStart(index));
    const QTextLine line = layout.lineForTextPosition(inLine);
    const double left = line.cursorToX(inLine);
    const double right = line.cursorToX(inLine + 1);
    return layout.position() + QPointF(left + (right - left) / 4, line.y() + lines.rowHeight() / 2);
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(PaneViewTest, NewBlocksGlideToTheEndEvenWithFindOpenAndOutputFollowsOnlyWithFindClosed) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane, {720, 320});
    TerminalSession& shell = session(pane);
    run(pane, "seq 1 40");
    QScrollBar* bar = view.blockList()->scrollArea()->verticalScrollBar();
    // The last item's bottom at the viewport's (the list's 4-point padding stays below it), and
    // at rest: a glide rounds onto its end before it stops.
    const auto atEnd = [&] {
        return bar->maximum() - bar->value() <= 4 &&
               view.blockList()->scrollAnimation()->state() != QAbstractAnimation::Running;
    };
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && atEnd(); }))
        << "the list follows a finished block to its end";

    // A new block glides to the end, with find open too.
    model->setTerminalFindPaneID(pane);
    bar->setValue(0);
    // The list follows the finished block on a turn after the session's: the first glide that
    // starts once it has been appended is the one that brings it into view.
    bool appendedSeen = false;
    std::optional<bool> glidingToEnd;
    QPropertyAnimation* glide = view.blockList()->scrollAnimation();
    const QMetaObject::Connection appended =
        QObject::connect(&shell, &TerminalSession::blocksChanged, [&] { appendedSeen = true; });
    const QMetaObject::Connection started =
        QObject::connect(glide, &QAbstractAnimation::stateChanged, [&](QAbstractAnimation::State state) {
            if (appendedSeen && !glidingToEnd && state == QAbstractAnimation::Running)
                glidingToEnd = bar->maximum() - glide->endValue().toInt() <= 4;
        });
    run(pane, "seq 1 30");
    EXPECT_TRUE(waitUntil([&] { return glidingToEnd.has_value(); }));
    QObject::disconnect(appended);
    QObject::disconnect(started);
    ASSERT_TRUE(glidingToEnd.has_value()) << "a new block is brought into view with an animation";
    EXPECT_TRUE(*glidingToEnd) << "a new block is brought into view with an animation";
    ASSERT_TRUE(waitUntil(atEnd));

    // New output of the running block leaves the list alone while find is open...
    bar->setValue(0);
    const int before = bar->maximum();
    // The command goes on when the test creates a file in its folder.
    const auto release = [&](const char* name) { std::ofstream(workFolder() / name) << "go"; };
    shell.submit("seq 1 30; until [ -e first ]; do sleep 0.05; done; seq 100 130; "
                 "until [ -e second ]; do sleep 0.05; done");
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > before + 300; })) << "the running block grew";
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "output does not move the list while find is open";

    // ...and moves it to the end at once when find is closed.
    view.closeFind();
    const int grown = bar->maximum();
    release("first");
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > grown + 300 && atEnd(); }))
        << "output follows at once when find is closed, also as the running block's height settles";

    // A selection dragged in a block's output holds the list still, for new blocks too.
    BlockView* first = view.blockList()->blockView(shell.blocks().front().id);
    ASSERT_TRUE(first);
    bar->setValue(0);
    QApplication::processEvents();
    SelectableOutputText* output = first->outputText();
    // The button is held for as long as the test says (the events sent here move no real one);
    // the view may outlive this function when an assertion ends it early.
    const auto held = std::make_shared<bool>(true);
    output->isPrimaryButtonDown = [held] { return *held; };
    output->onCopy = [](const QString&) {};
    const QPointF from = pointOf(*output, 0);
    sendMouse(output, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(output, QEvent::MouseMove, from + QPointF(30, 0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.blockList()->isSelectingBlockOutput(); }));
    const int scrolled = bar->value();
    const std::size_t count = shell.blocks().size();
    release("second");
    ASSERT_TRUE(waitUntil([&] { return shell.blocks().size() > count && !shell.currentBlock(); }));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), scrolled) << "neither output nor the new block moved the list";
    EXPECT_FALSE(view.blockList()->scrollAnimation()->state() == QAbstractAnimation::Running);
    *held = false;
    sendMouse(output, QEvent::MouseButtonRelease, from + QPointF(30, 0), Qt::NoButton);
    EXPECT_FALSE(view.blockList()->isSelectingBlockOutput());
}

TEST_F(PaneViewTest, ALinkCtrlClickedInBlockOutputOpensThroughTheModelForThisPane) {
    // Clicks reach links only past the app lock and the account gate.
    test::TempDir lockDir{"kelvra-pane-lock"};
    const AppLockStore store(lockDir.path() / "app_lock.json", 1000);
    ASSERT_TRUE(store.setPassword("pane password"));
    auto lock = std::make_unique<AppLockController>(store, false);
    ASSERT_EQ(lock->unlock("pane password"), std::nullopt);
    model->setAppLock(std::move(lock));
    model->setAccount(std::make_unique<test::ScriptedAccount>(AccountPhase::of(AccountPhase::Kind::disabled)));
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    const std::vector<Block>& blocks = run(pane, "echo see https://example.com/kelvra now");
    BlockView* block = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (block = view.blockList()->blockView(blocks.back().id)) != nullptr; }));
    SelectableOutputText* output = block->outputText();
    const qsizetype at = output->text().indexOf("example");
    ASSERT_GE(at, 0) << output->text().toStdString();
    ASSERT_FALSE(model->pendingLinkOpen());
    const QPointF onLink = pointOf(*output, at);
    ASSERT_TRUE(output->linkAt(onLink));
    sendMouse(output, QEvent::MouseButtonPress, onLink, Qt::LeftButton, Qt::ControlModifier);
    sendMouse(output, QEvent::MouseButtonRelease, onLink, Qt::NoButton, Qt::ControlModifier);
    // The default policy asks first: the request names the link and the pane it came from.
    ASSERT_TRUE(model->pendingLinkOpen());
    EXPECT_EQ(model->pendingLinkOpen()->url, QUrl("https://example.com/kelvra"));
    EXPECT_EQ(model->pendingLinkOpen()->paneID, pane);
}

TEST_F(PaneViewTest, TheFindBarGrowsInAndFadesOutShrinkingThenGoes) {
    const Uuid pane = openPane();
    waitForShell(pane);
    TerminalPaneView& view = show(pane);
    model->setTerminalFindPaneID(pane);
    TerminalFindBar* bar = view.findBar();
    ASSERT_TRUE(bar);
    Presence* presence = Presence::of(bar);
    ASSERT_TRUE(presence);
    EXPECT_TRUE(presence->isMoving()) << "it enters with an animation";
    EXPECT_NEAR(presence->scale(), 0.94, 0.01);
    EXPECT_NEAR(presence->opacity(), 0, 0.01);
    ASSERT_TRUE(waitUntil([&] { return !presence->isMoving(); }));
    EXPECT_EQ(presence->scale(), 1);
    EXPECT_FALSE(bar->graphicsEffect()) << "at rest it paints as itself";
    ASSERT_TRUE(waitUntil([&] { return bar->field()->hasFocus(); }));

    view.closeFind();
    EXPECT_FALSE(view.findBar()) << "the pane is closed at once";
    ASSERT_EQ(view.leavingFindBar(), bar);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(bar->field()->hasFocus());
    presence = Presence::of(bar);
    ASSERT_TRUE(presence);
    EXPECT_TRUE(presence->isMoving());
    QApplication::processEvents();
    EXPECT_LE(presence->scale(), 1);
    EXPECT_GE(presence->scale(), 0.97 - 0.01) << "it shrinks toward 0.97, not to its entry scale";
    ASSERT_TRUE(waitUntil([&] { return view.leavingFindBar() == nullptr; }));
}

TEST_F(PaneViewTest, PicturesInBothThemes) {
    for (const char* themeName : {"Dark", "Light"}) {
        model->setTheme(Theme::named(themeName));
        const Uuid pane = openPane();
        waitForShell(pane);
        TerminalPaneView& view = show(pane);
        run(pane, "echo hello from a block; ls -la /");
        run(pane, "git --version");
        // The list shows the finished block a turn after the session has it.
        ASSERT_TRUE(waitUntil([&] { return view.blockList()->blockView(session(pane).blocks().back().id) != nullptr; }));
        EXPECT_EQ(model->theme().name, themeName);
        savePicture(view, std::string("terminal-pane-blocks-") + themeName);
        model->setTerminalFindPaneID(pane);
        QTest::keyClicks(view.findBar()->field(), "bin");
        ASSERT_TRUE(waitUntil([&] { return !view.findModel().matches().empty(); }));
        ASSERT_TRUE(waitUntil([&] { return !Presence::of(view.findBar())->isMoving(); })) << "the bar has come in";
        savePicture(view, std::string("terminal-pane-find-") + themeName);
        view.closeFind();
        session(pane).submit("printf '\\033[?1049h\\033[2J\\033[H full-screen program\\n'; read line; printf '\\033[?1049l'");
        ASSERT_TRUE(waitUntil([&] { return view.mode() == TerminalPaneLayout::Mode::nativeGrid; }));
        QTest::qWait(0);
        savePicture(view, std::string("terminal-pane-grid-") + themeName);
        session(pane).sendRaw("\r");
        ASSERT_TRUE(waitUntil([&] { return view.mode() == TerminalPaneLayout::Mode::blocksLayout; }));
    }
}

} // namespace
} // namespace kelvra

namespace kelvra {
namespace {

Block restoredBlock(const std::string& command, bool restored) {
    Block block;
    block.command = command;
    block.isRestored = restored;
    block.status = BlockStatus::finished(0);
    return block;
}

class BlockListTest : public test::TerminalPaneTest {
protected:
    ~BlockListTest() override {
        view.reset();
        test::releaseAllTerminals(*model);
    }
    void show(const Uuid& pane) {
        view = std::make_unique<TerminalPaneView>(*model, session(pane), pane, true);
        view->resize(640, 360);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(waitUntil([&] { return view->isActiveWindow(); }));
    }
    // Index of a widget among the block list's items, -1 when absent.
    int itemIndex(QWidget* item) const {
        QLayout* items = view->blockList()->scrollArea()->widget()->layout();
        for (int i = 0; i < items->count(); ++i)
            if (items->itemAt(i)->widget() == item)
                return i;
        return -1;
    }
    std::unique_ptr<TerminalPaneView> view;
};

TEST_F(BlockListTest, TheRestoredSessionDividerStandsOnceAfterTheLeadingRestoredBlocks) {
    const Uuid pane = openPane();
    session(pane).seedRestoredBlocks({restoredBlock("one", true), restoredBlock("two", true),
                                      restoredBlock("three", true), restoredBlock("four", false),
                                      restoredBlock("five", true)});
    show(pane);
    const std::vector<Block>& blocks = session(pane).blocks();
    ASSERT_EQ(blocks.size(), 5u);
    QWidget* divider = view->blockList()->restoredDivider();
    ASSERT_FALSE(divider->isHidden());
    EXPECT_EQ(itemIndex(divider), itemIndex(view->blockList()->blockView(blocks[2].id)) + 1);
    EXPECT_EQ(itemIndex(view->blockList()->blockView(blocks[3].id)), itemIndex(divider) + 1);
    // Restored blocks are dimmed to three quarters: their text stands out from the background by
    // three quarters of what a live session's does.
    const auto contrast = [&](const Block& block) {
        const QImage picture = view->blockList()->blockView(block.id)->grab().toImage();
        const QColor background = picture.pixelColor(0, 0);
        int most = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                most = std::max({most, std::abs(pixel.red() - background.red()),
                                 std::abs(pixel.green() - background.green()), std::abs(pixel.blue() - background.blue())});
            }
        return double(most);
    };
    ASSERT_GT(contrast(blocks[3]), 100);
    EXPECT_NEAR(contrast(blocks[0]) / contrast(blocks[3]), 0.75, 0.06) << "restored blocks are dimmed";
}

TEST_F(BlockListTest, RestoredPicturesInBothThemes) {
    for (const char* themeName : {"Dark", "Light"}) {
        model->setTheme(Theme::named(themeName));
        const Uuid pane = openPane();
        std::vector<Block> blocks{restoredBlock("make build", true), restoredBlock("git status", false)};
        for (Block& block : blocks)
            for (int l = 0; l < 3; ++l)
                block.outputLines.push_back(StyledLine{StyledRun{"output line " + std::to_string(l), TextStyle{}}});
        session(pane).seedRestoredBlocks(blocks);
        show(pane);
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        const std::filesystem::path folder = KELVRA_TEST_ARTIFACTS;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(view->grab().save(
            QString::fromStdString((folder / (std::string("terminal-pane-restored-") + themeName + ".png")).string())));
        view.reset();
    }
}

TEST_F(BlockListTest, NoDividerWithoutRestoredBlocks) {
    const Uuid pane = openPane();
    session(pane).seedRestoredBlocks({restoredBlock("one", false)});
    show(pane);
    EXPECT_TRUE(view->blockList()->restoredDivider()->isHidden());
}

TEST_F(BlockListTest, FarBlocksAreStoodInForUntilScrolledNearAndRevealedMatchesAreCentred) {
    const Uuid pane = openPane();
    std::vector<Block> restored;
    for (int b = 0; b < 60; ++b) {
        Block block = restoredBlock("make step" + std::to_string(b), true);
        for (int l = 0; l < 20; ++l)
            block.outputLines.push_back(StyledLine{StyledRun{"line " + std::to_string(l), TextStyle{}}});
        restored.push_back(std::move(block));
    }
    restored[3].outputLines.push_back(StyledLine{StyledRun{"needle in an early block", TextStyle{}}});
    session(pane).seedRestoredBlocks(restored);
    show(pane);
    const std::vector<Block>& blocks = session(pane).blocks();
    TerminalBlockList& list = *view->blockList();
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    // The list opens with its last block's bottom at the viewport's (the divider lies below it).
    ASSERT_TRUE(list.blockView(blocks.back().id));
    ASSERT_TRUE(waitUntil([&] {
        return bar->value() > 0 && list.blockView(blocks.back().id)->geometry().bottom() + 1 - bar->value() ==
                                       list.scrollArea()->viewport()->height();
    }));
    EXPECT_FALSE(list.blockView(blocks[20].id)) << "a block far from the viewport is not made";

    // Found text in a stood-in block: the block is made and centred.
    model->setTerminalFindPaneID(pane);
    view->findModel().setQuery("needle in");
    ASSERT_TRUE(waitUntil([&] { return !view->findModel().matches().empty(); }));
    view->findModel().revealCurrent(*std::make_unique<TerminalFindSessionSource>(session(pane)));
    BlockView* found = list.blockView(blocks[3].id);
    ASSERT_TRUE(found);
    ASSERT_TRUE(waitUntil([&] { return list.scrollAnimation()->state() != QAbstractAnimation::Running; }));
    const int centre = found->geometry().center().y() - bar->value();
    // Within half a line: the blocks made around it may settle by a few points.
    EXPECT_NEAR(centre, list.scrollArea()->viewport()->height() / 2, 8);

    // Scrolled to the top, the first block is made, and what is shown stays where it was put.
    bar->setValue(0);
    ASSERT_TRUE(list.blockView(blocks.front().id));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list.blockView(blocks.front().id)->geometry().top(), 4);
}

TEST_F(BlockListTest, AnAgentTakesThePassthroughBarAndItsQueuedSlashCommandsStayForClaude) {
    const Uuid pane = openPane();
    waitForShell(pane);
    show(pane);
    session(pane).submit("claude");
    ASSERT_TRUE(waitUntil([&] { return view->detectedAgent() == CLIAgent::claude && view->passthroughBar(); }));
    EXPECT_EQ(view->passthroughBar()->labelText(),
              QString::fromUtf8(CLIAgent(CLIAgent::claude).displayName().data()) +
                  " session — keyboard goes to the agent");
    EXPECT_EQ(view->passthroughBar()->hintText(), "Ctrl+Shift+I improve prompt · Ctrl+Shift+V paste");
    model->setPendingInputInjection(std::pair{pane, std::string("/review now")});
    EXPECT_FALSE(model->pendingInputInjection()) << "the bar takes queued text at once";
}

} // namespace
} // namespace kelvra
