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

#include "Blocks/ComposerMenuView.h"
#include "DesignSystem/DropSignalOverlay.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Skill gridSkill(const std::string& name) {
    Skill skill;
    skill.name = name;
    skill.description = "How we " + name;
    skill.body = "Do " + name + ".";
    skill.sourcePath = "/skills/" + name + "/SKILL.md";
    return skill;
}

// Skills by name prefix; "deploy" cannot be attached.
void offerSkills(AltScreenView::Callbacks& callbacks) {
    callbacks.suggestSkills = [](const std::string& query) {
        std::vector<Skill> found;
        for (const char* name : {"refactor", "release", "deploy"})
            if (std::string(name).starts_with(query))
                found.push_back(gridSkill(name));
        return found;
    };
    callbacks.onAttachSkill = [](const Skill& skill) -> std::optional<std::string> {
        if (skill.name == "deploy")
            return std::nullopt;
        return "/" + skill.name;
    };
}

bool typeText(AltScreenView& view, const QString& text) {
    bool consumed = true;
    for (const QChar c : text) {
        const int code = c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - 'a') : c.unicode();
        QKeyEvent event(QEvent::KeyPress, code, {}, QString(c));
        consumed = view.handleKey(&event) && consumed;
    }
    return consumed;
}

void clickAt(QWidget* target, QPoint local) {
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(target, &release);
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
        // The shell's own modes (its line editor's bracketed paste) are over once the helper's
        // alternate screen, written after them, has been read.
        if (modes.find("alt") != std::string::npos) {
            ASSERT_TRUE(waitUntil([&] { return session->declaredAlternateScreen(); }));
        }
        AltScreenView::Callbacks callbacks;
        callbacks.onTypedInput = [this] { ++typedInputs; };
        callbacks.onKeystroke = [this](const PromptKeystroke& k) { keystrokes.push_back(k); };
        offerSkills(callbacks);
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

TEST_F(RecordingGrid, WithoutBracketedPasteAnAgentGetsItsLineBreaksAsEscapeReturn) {
    open("raw alt");
    clipboard.setText("one\ntwo\n");
    view->setAgent(CLIAgent::claude);
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    ASSERT_TRUE(recorded("one\x1b\rtwo\x1b\r")) << fileText(record);
    EXPECT_EQ(keystrokes, std::vector<PromptKeystroke>{PromptKeystroke::typed("one\ntwo\n")});

    view->setAgent(std::nullopt); // a plain program gets the text as it is
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V"));
    ASSERT_TRUE(recorded("one\x1b\rtwo\x1b\rone\ntwo\n")) << fileText(record);
}

TEST_F(RecordingGrid, ASkillPickedInThePopupReplacesTheTypedMention) {
    open("raw alt");
    typeText(*view, "#re");
    EXPECT_FALSE(view->skillPopup()->isVisible()) << "mentions are offered only to an agent";
    key(Qt::Key_Return, {}, "\r");
    ASSERT_TRUE(recorded("#re\r")) << fileText(record);

    view->setAgent(CLIAgent::claude);
    typeText(*view, "#re");
    ASSERT_TRUE(view->skillPopup()->isVisible());
    const ComposerMenu& menu = view->skillMenu()->menu();
    EXPECT_EQ(menu.title, "skills · Claude Code");
    ASSERT_EQ(menu.rows.size(), 2u);
    EXPECT_EQ(menu.rows[1].name, "#release");
    const QRect popup = view->skillPopup()->geometry();
    EXPECT_EQ(popup.bottom() + 1, view->height()) << "at the bottom, its margin inside the frame";
    EXPECT_NEAR(popup.center().x(), view->width() / 2, 1);

    // A click on the second row: the "#" and query are erased and the mention typed.
    clickAt(view->skillMenu(), view->skillMenu()->rowRects()[1].center().toPoint());
    ASSERT_TRUE(recorded("#re\r#re\x7f\x7f\x7f/release ")) << fileText(record);
    EXPECT_EQ(keystrokes.back(), PromptKeystroke::typed("/release "));
    EXPECT_FALSE(view->skillPopup()->isVisible());

    // A skill that cannot be attached closes the popup and leaves the prompt as typed; the next
    // Return goes to the program.
    typeText(*view, "#de");
    ASSERT_TRUE(view->skillPopup()->isVisible());
    clickAt(view->skillMenu(), view->skillMenu()->rowRects()[0].center().toPoint());
    EXPECT_FALSE(view->skillPopup()->isVisible());
    key(Qt::Key_Return, {}, "\r");
    ASSERT_TRUE(recorded("#re\r#re\x7f\x7f\x7f/release #de\r")) << fileText(record);

    // Return picks the highlighted row without reaching the program.
    typeText(*view, "#r");
    key(Qt::Key_Down);
    EXPECT_EQ(view->skillMenu()->menu().selectionIndex, 1);
    EXPECT_TRUE(key(Qt::Key_Return, {}, "\r"));
    ASSERT_TRUE(recorded("#re\r#re\x7f\x7f\x7f/release #de\r#r\x7f\x7f/release ")) << fileText(record);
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

TEST_F(ScrollbackGrid, AFileDragShowsTheDropSignalUntilItLeaves) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QDir::tempPath() + "/notes.md")});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(view.get(), &enter);
    ASSERT_TRUE(view->isDropTargeted());
    ASSERT_NE(view->dropOverlay(), nullptr);
    EXPECT_TRUE(view->dropOverlay()->isVisible());
    EXPECT_EQ(view->dropOverlay()->geometry(), view->rect());
    const QObjectList& layers = view->children();
    EXPECT_LT(layers.indexOf(view->dropOverlay()), layers.indexOf(view->skillPopup())) << "the popup stays on top";
    QDragLeaveEvent leave;
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->isDropTargeted());
    EXPECT_TRUE(waitUntil([&] { return !view->dropOverlay()->isVisible(); }));
}

// The floating parts over a native pane scrolled 37 rows back, with "#re" typed to an agent: the
// skill popup, the jump control, and a file drag's signal.
TEST(AltScreenViewPictures, PopupJumpControlAndDropSignalInTwoThemes) {
    TerminalSession fed(Uuid::random(), std::nullopt, TerminalEnginePreference::ghostty, true, std::nullopt);
    AltScreenView::Callbacks callbacks;
    offerSkills(callbacks);
    AltScreenView view(fed, Theme::named("Dark"), 13, callbacks, std::make_shared<test::ManualScheduler>());
    view.resize(760, 420);
    view.show();
    std::string lines;
    for (int i = 0; i < 120; ++i)
        lines += "\x1b[36m" + std::to_string(i) + "\x1b[0m  build step " + std::to_string(i) + " finished\r\n";
    fed.consume(std::string_view(lines));
    fed.publishGridIfChanged();
    view.setAgent(CLIAgent::claude);
    typeText(view, "#re");
    fed.scrollGrid(-37);
    fed.publishGridIfChanged();
    ASSERT_TRUE(view.jumpToBottomButton()->isVisible());
    EXPECT_EQ(view.jumpToBottomButton()->text(), QStringLiteral("37 lines"));
    ASSERT_TRUE(view.skillPopup()->isVisible());
    const QRect jump = view.jumpToBottomButton()->geometry();
    EXPECT_EQ(jump.bottomRight(), view.rect().bottomRight()) << "the control's margin is inside its widget";

    const QString dirName = QStringLiteral(KELVRA_TEST_ARTIFACTS);
    QDir().mkpath(dirName);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QDir::tempPath() + "/notes.md")});
    for (const char* name : {"Dark", "Light"}) {
        view.setTheme(Theme::named(name));
        QImage image = view.grab().toImage();
        image.save(dirName + "/alt-screen-popup-" + QString::fromUtf8(name) + ".png");
        image.copy(jump).scaled(jump.size() * 4).save(dirName + "/alt-screen-jump-" + QString::fromUtf8(name) + ".png");
        // The popup's card is opaque: no grid text shows through its middle.
        const QRect card = view.skillPopup()->geometry().adjusted(10, 10, -10, -10);
        EXPECT_NE(image.pixelColor(card.center().x(), card.top() + 4).rgb(),
                  Theme::named(name).foreground.toQColor().rgb());

        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &enter);
        ASSERT_TRUE(waitUntil([&] { return view.dropOverlay()->fade() >= 1; }));
        view.grab().toImage().save(dirName + "/alt-screen-drop-" + QString::fromUtf8(name) + ".png");
        QDragLeaveEvent leave;
        QApplication::sendEvent(&view, &leave);
        ASSERT_TRUE(waitUntil([&] { return !view.dropOverlay()->isVisible(); }));
    }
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
