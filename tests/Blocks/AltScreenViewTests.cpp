#include "Blocks/AltScreenView.h"
#include "Blocks/GridCanvas.h"
#include "Blocks/RawKeyCapture.h"

#include "support/ManualScheduler.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>
#include <QMimeData>
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Terminal/TerminalSession.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AltScreenViewSize, ColumnsAndRowsFromTheAreaNeverBelowTwo) {
    const TerminalCellMetrics::CellSize cell{8, 16};
    struct Case {
        QSizeF area;
        std::pair<int, int> grid;
    };
    const Case cases[] = {
        {{24 + 80 * 8, 24 * 16}, {80, 24}},
        {{24 + 80 * 8 + 7, 24 * 16 + 15}, {80, 24}},
        {{24 + 8 + 7, 31}, {2, 2}},
        {{0, 0}, {2, 2}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(AltScreenView::gridSize(k.area, cell), k.grid) << k.area.width() << "x" << k.area.height();
}

// A native pane whose program is the pty helper recording every byte it reads, raw, with the
// modes named on its command line.
class RecordingGrid : public ::testing::Test {
protected:
    void open(const std::string& modes) {
        session = std::make_unique<TerminalSession>(Uuid::random(), dir.path().string(), TerminalEnginePreference::ghostty,
                                                    true, std::nullopt);
        session->start("exec '" + std::string(KELVRA_PTY_HELPER) + "' record '" + record.string() + "' " + modes, {}, {});
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(record.string() + ".ready"); }));
        AltScreenView::Callbacks callbacks;
        callbacks.onTypedInput = [this] { ++typedInputs; };
        callbacks.onKeystroke = [this](const PromptKeystroke& k) { keystrokes.push_back(k); };
        view = std::make_unique<AltScreenView>(*session, Theme::named("Dark"), 13, callbacks, scheduler);
        view->copyText = [this](const QString& text) { copied.push_back(text); };
        view->clipboard = [this]() -> const QMimeData* { return &clipboard; };
        view->resize(700, 400);
        view->show();
    }

    ~RecordingGrid() override {
        view.reset();
        if (session) {
            session->terminate();
            waitUntil([&] { return !session->isShellRunning(); }, 10s);
        }
    }

    bool key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        return view->handleKey(&event);
    }

    bool recorded(const std::string& expected) {
        return waitUntil([&] { return fileText(record) == expected; }, 20s);
    }

    test::TempDir dir{"kelvra-grid"};
    std::filesystem::path record = dir.path() / "read";
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<AltScreenView> view;
    QMimeData clipboard;
    int typedInputs = 0;
    std::vector<PromptKeystroke> keystrokes;
    std::vector<QString> copied;
};

TEST_F(RecordingGrid, TypedKeysReachTheProgramAndNavigationIsNotTypedInput) {
    open("raw alt");
    EXPECT_TRUE(key(Qt::Key_A, {}, "a"));
    EXPECT_TRUE(key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3))));
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_FALSE(key(Qt::Key_Shift, Qt::ShiftModifier)); // a bare modifier sends nothing
    ASSERT_TRUE(recorded("a\x03\x1b[A\x1b[3~")) << fileText(record);
    EXPECT_EQ(typedInputs, 3) << "the arrow is reported, not counted as typing";
    EXPECT_EQ(keystrokes.size(), 4u);
    EXPECT_EQ(keystrokes[0], PromptKeystroke::typed("a"));
}

TEST_F(RecordingGrid, PasteGoesThroughBracketedPaste) {
    open("raw alt paste");
    ASSERT_TRUE(waitUntil([&] { return session->bracketedPasteEnabled(); }));
    clipboard.setText("echo hi\nsecond");
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    ASSERT_TRUE(recorded("\x1b[200~echo hi\nsecond\x1b[201~")) << fileText(record);
    EXPECT_EQ(keystrokes, std::vector<PromptKeystroke>{PromptKeystroke::typed("echo hi\nsecond")});
    EXPECT_EQ(typedInputs, 0);

    clipboard.clear();
    EXPECT_FALSE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V")) << "nothing to paste";
    EXPECT_FALSE(key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, "T")) << "left to the application";
}

TEST_F(RecordingGrid, AnImageFilePastesItsEscapedPathWithoutExpansion) {
    open("raw alt paste");
    ASSERT_TRUE(waitUntil([&] { return session->bracketedPasteEnabled(); }));
    const auto shot = dir.write("My Shot (1).png", "\x89PNG\r\n\x1a\n");
    clipboard.setUrls({QUrl::fromLocalFile(QString::fromStdString(shot.string()))});
    clipboard.setText("My Shot (1).png");
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    const std::string path = dir.path().string() + "/My\\ Shot\\ \\(1\\).png";
    ASSERT_TRUE(recorded("\x1b[200~" + path + "\x1b[201~")) << fileText(record);
}

TEST_F(RecordingGrid, DroppedTextIsBracketedWithItsMarkersRemoved) {
    open("raw alt paste");
    ASSERT_TRUE(waitUntil([&] { return session->bracketedPasteEnabled(); }));
    view->deliverTypedText("evil\x1b[201~name ");
    ASSERT_TRUE(recorded("\x1b[200~evilname \x1b[201~")) << fileText(record);
}

TEST_F(RecordingGrid, DroppedFilesTypeTheirPathsRelativeInsideAndAbsoluteOutside) {
    open("raw alt paste");
    ASSERT_TRUE(waitUntil([&] { return session->bracketedPasteEnabled(); }));
    const auto inside = dir.write("docs/my notes.md", "x");
    test::TempDir outside{"kelvra-outside"};
    const auto far = outside.write("far.txt", "x");
    view->insertDroppedPaths({QUrl::fromLocalFile(QString::fromStdString(inside.string())),
                              QUrl::fromLocalFile(QString::fromStdString(far.string()))});
    view->insertDroppedPaths({});
    ASSERT_TRUE(recorded("\x1b[200~\"docs/my notes.md\" " + far.string() + " \x1b[201~")) << fileText(record);
}

TEST_F(RecordingGrid, AClickIsReportedOnPressAndReleaseUnlessShiftIsHeld) {
    open("raw alt mouse");
    ASSERT_TRUE(waitUntil([&] { return session->mouseTrackingMode().has_value(); }));
    const auto cell = TerminalCellMetrics::cellSize(13);
    const QPoint point(int(AltScreenView::horizontalInset + cell.width * 4.5), int(cell.height * 2.5));
    QWidget* target = view->childAt(point);
    ASSERT_NE(target, nullptr);
    const QPoint local = target->mapFrom(view.get(), point);
    const auto click = [&](Qt::KeyboardModifiers modifiers) {
        QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(target, &release);
    };
    click({});
    ASSERT_TRUE(recorded("\x1b[<0;5;3M\x1b[<0;5;3m")) << fileText(record);
    click(Qt::ShiftModifier); // kept local: nothing more reaches the program
    key(Qt::Key_X, {}, "x");
    ASSERT_TRUE(recorded("\x1b[<0;5;3M\x1b[<0;5;3mx")) << fileText(record);
}

// A native pane with scrollback, fed directly.
class ScrollbackGrid : public ::testing::Test {
protected:
    ScrollbackGrid() : session(Uuid::random(), std::nullopt, TerminalEnginePreference::ghostty, true, std::nullopt) {
        view = std::make_unique<AltScreenView>(session, Theme::named("Dark"), 13, AltScreenView::Callbacks{}, scheduler);
        view->copyText = [this](const QString& text) { copied.push_back(text); };
        view->resize(700, 400);
        view->show();
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        session.consume(std::string_view(lines));
        session.publishGridIfChanged();
    }
    bool key(int code, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        return view->handleKey(&event);
    }
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    TerminalSession session;
    std::unique_ptr<AltScreenView> view;
    std::vector<QString> copied;
};

TEST_F(ScrollbackGrid, ShiftPageUpScrollsOnePageAndTheJumpControlReturns) {
    ASSERT_TRUE(session.grid().supportsScrollback());
    const std::int64_t rows = session.grid().rows();
    EXPECT_FALSE(view->jumpToBottomButton()->isVisible());
    EXPECT_TRUE(key(Qt::Key_PageUp, Qt::ShiftModifier));
    session.publishGridIfChanged();
    EXPECT_EQ(session.grid().scrollbackRowsBelowViewport(), rows - 1);
    ASSERT_TRUE(view->jumpToBottomButton()->isVisible());
    EXPECT_EQ(view->jumpToBottomButton()->text(), QString("%1 lines").arg(rows - 1));
    EXPECT_TRUE(key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier));
    session.publishGridIfChanged();
    EXPECT_GT(session.grid().scrollbackRowsBelowViewport(), rows);
    view->jumpToBottomButton()->click();
    session.publishGridIfChanged();
    EXPECT_EQ(session.grid().scrollbackRowsBelowViewport(), 0);
    EXPECT_FALSE(view->jumpToBottomButton()->isVisible());
}

TEST_F(ScrollbackGrid, AlternateScreenLeavesScrollbackChordsToTheProgram) {
    session.consume(std::string_view("\x1b[?1049h"));
    session.publishGridIfChanged();
    EXPECT_FALSE(key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(session.grid().scrollbackRowsBelowViewport(), 0);
}

TEST_F(ScrollbackGrid, TheCanvasShowsTheFrameRowsAndCursor) {
    const auto& rows = view->canvas()->rows();
    ASSERT_EQ(rows.size(), session.gridFrame().lines.size());
    EXPECT_EQ(rows[rows.size() - 2].line.plainText().rfind("line 199", 0), 0u);
    EXPECT_TRUE(view->canvas()->cursorView().identity().has_value());
}

TEST(AltScreenViewPictures, InTwoThemes) {
    TerminalSession fed(Uuid::random(), std::nullopt, TerminalEnginePreference::ghostty, true, std::nullopt);
    AltScreenView view(fed, Theme::named("Dark"), 13, {}, std::make_shared<test::ManualScheduler>());
    view.resize(700, 400);
    view.show();
    fed.consume(std::string_view("\x1b[?1049h\x1b[5 q\x1b[H\x1b[1;32mgreen\x1b[0m plain \x1b[44m blue bg \x1b[0m \x1b[4munder\x1b[0m\r\n"
                                      "\x1b[7minverse\x1b[0m and \x1b[9mstruck\x1b[0m\r\nfind me here"));
    fed.publishGridIfChanged();
    view.setFindSpans({{2, {{{0, 3}, true}, {{8, 11}, false}}}});
    view.setPaneFocused(true);
    for (const char* name : {"Dark", "Light"}) {
        view.setTheme(Theme::named(name));
        const QImage image = view.grab().toImage();
        EXPECT_EQ(image.pixelColor(2, image.height() / 2).rgb(), Theme::named(name).background.toQColor().rgb());
        const QString dirName = QStringLiteral(KELVRA_TEST_ARTIFACTS);
        QDir().mkpath(dirName);
        image.save(dirName + "/alt-screen-grid-" + QString::fromUtf8(name) + ".png");
    }
}

} // namespace
} // namespace kelvra
