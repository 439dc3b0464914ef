// Full-screen programs in a pane with blocks: vim.tiny and less take the pane over as a grid, the
// keys reach them, and quitting brings the blocks back; top runs until Ctrl+C ends it.

#include <gtest/gtest.h>

#include <algorithm>

#include "E2eSession.h"
#include "JourneySteps.h"

namespace kelvra::e2e {
namespace {

bool running(const E2eSession& session, const QString& name) {
    return !session.descendantsNamed(name).empty();
}

// Waits until the composer is back at the foot of the pane, showing the shell's folder ("~/work"):
// a person types the next command once the prompt is there again.
bool composerBack(const E2eSession& session) {
    return E2eSession::waitUntil([&] {
        const QRect window = session.windowGeometry();
        const QRect foot(0, window.height() * 85 / 100, window.width(), window.height() / 7);
        return session.findText("work", foot).has_value();
    });
}

TEST(FullScreenProgramsJourney, VimLessAndTopTakeThePaneAndGiveItBack) {
    QString whyNot;
    const auto session = E2eSession::create(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    std::string failure;
    ASSERT_TRUE(steps::startFirstRun(*session, &failure)) << failure;
    ASSERT_TRUE(steps::openPlainTerminal(*session));
    ASSERT_TRUE(steps::openBlocksWorkspace(*session)) << "no workspace with blocks opened";
    const std::filesystem::path work = session->scratch();
    const QString workText = QString::fromStdString(work.string());
    session->typeLine("cd " + workText + " && seq 1 500 > numbers.txt");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return E2eSession::readFile(work / "numbers.txt").ends_with("500\n"); }));
    ASSERT_TRUE(composerBack(*session)) << "the composer never came back; the screen read: "
                                        << joined(session->readText()).toStdString();

    // vim.tiny: its screen replaces the blocks; what is typed reaches it and it writes the file.
    session->typeLine("vim.tiny -u NONE -N");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return running(*session, "vim.tiny"); })) << "vim never started";
    EXPECT_TRUE(session->waitForText("VIM")) << "the pane never showed vim; the screen read: "
                                             << joined(session->readText()).toStdString();
    session->checkpoint("vim");
    session->type("ihello from vim");
    session->key("Escape");
    session->typeLine(":w " + workText + "/typed.txt");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return E2eSession::readFile(work / "typed.txt") == "hello from vim\n"; }))
        << "the keys never reached vim";
    session->typeLine(":q");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return !running(*session, "vim.tiny"); })) << "vim never quit";
    ASSERT_TRUE(composerBack(*session));
    // Back to blocks: the command shows as a block, and the next command runs as one.
    session->typeLine("echo after-vim > after-vim.txt");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return std::filesystem::exists(work / "after-vim.txt"); }))
        << "the shell never got the keyboard back after vim";
    ASSERT_TRUE(composerBack(*session));
    EXPECT_TRUE(session->waitForText("vim.tiny -u NONE -N")) << "no block for the vim command; the screen read: "
                                                            << joined(session->readText()).toStdString();
    session->checkpoint("after-vim");

    // less: its grid takes the pane and End reaches it (the last page, marked "(END)"); q gives
    // the pane back to the blocks, at their end: the less command's block above the composer.
    session->typeLine("less numbers.txt");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return running(*session, "less"); })) << "less never started";
    // Keys typed before less has taken the terminal are dropped: the first page shows first.
    const QRect window = session->windowGeometry();
    const QRect pane(window.width() / 5 + 8, 0, window.width() * 4 / 5 - 8, window.height());
    const auto firstPage = [&] {
        const std::vector<TextMatch> words = session->readText(pane);
        return std::any_of(words.begin(), words.end(), [](const TextMatch& word) { return word.text == "13"; }) &&
               std::any_of(words.begin(), words.end(), [](const TextMatch& word) { return word.text == "14"; });
    };
    ASSERT_TRUE(E2eSession::waitUntil(firstPage)) << "the pane never showed less; the screen read: "
                                                  << joined(session->readText(pane)).toStdString();
    session->key("End");
    // The last page: 499 shows only there (the blocks show "500" in the seq command), 500 under it.
    const std::optional<QRect> lastButOne = session->waitForText("499", pane);
    ASSERT_TRUE(lastButOne) << "End never reached less; the screen read: "
                            << joined(session->readText()).toStdString();
    const auto below = [](const QRect& line) {
        return QRect(line.left() - 4, line.bottom() + 4, line.width() * 2, line.height() + 8);
    };
    const std::optional<QRect> last = session->findText("500", below(*lastButOne));
    ASSERT_TRUE(last) << "less showed no last line; under 499 read: "
                      << joined(session->readText(below(*lastButOne))).toStdString();
    // Under the last line less marks the end in reverse video; read on its own, the mark is dark
    // text on a light ground.
    EXPECT_TRUE(session->findText("(END)", below(*last)))
        << "less showed no end mark; under the last line read: " << joined(session->readText(below(*last))).toStdString();
    session->checkpoint("less");
    session->key("q");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return !running(*session, "less"); })) << "less never quit";
    ASSERT_TRUE(composerBack(*session)) << "the composer never came back after less; the screen read: "
                                        << joined(session->readText()).toStdString();
    EXPECT_TRUE(session->waitForText("less numbers.txt")) << "the blocks came back away from their end; the screen read: "
                                                          << joined(session->readText()).toStdString();
    EXPECT_FALSE(session->findText("499", pane)) << "the grid of less stayed on screen";
    session->checkpoint("after-less");
    session->typeLine("echo after-less > after-less.txt");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return std::filesystem::exists(work / "after-less.txt"); }))
        << "the shell never got the keyboard back after less";
    ASSERT_TRUE(composerBack(*session));

    // top runs until Ctrl+C reaches it.
    session->typeLine("top");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return running(*session, "top"); })) << "top never started";
    EXPECT_TRUE(session->waitForText("Tasks:")) << "the pane never showed top; the screen read: "
                                                << joined(session->readText()).toStdString();
    session->checkpoint("top");
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        if (!running(*session, "top"))
            return true;
        // An interrupt typed while bash still hands the terminal over is lost, as for a person,
        // who presses again.
        session->key("ctrl+c");
        return E2eSession::waitUntil([&] { return !running(*session, "top"); }, std::chrono::seconds(3));
    })) << "Ctrl+C never ended top";
    ASSERT_TRUE(composerBack(*session));
    session->typeLine("echo after-top > after-top.txt");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return std::filesystem::exists(work / "after-top.txt"); }))
        << "the shell never got the keyboard back after top";
    session->checkpoint("after-top");

    // A command typed while another still runs runs after it, whole, as the shell's own
    // type-ahead.
    ASSERT_TRUE(composerBack(*session));
    session->typeLine("sleep 2");
    session->typeLine("echo typed-$((6*7)) > typed-ahead.txt");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return E2eSession::readFile(work / "typed-ahead.txt") == "typed-42\n"; }))
        << "the line typed ahead arrived as: " << E2eSession::readFile(work / "typed-ahead.txt");
    ASSERT_TRUE(composerBack(*session));
    session->checkpoint("typed-ahead");
}

} // namespace
} // namespace kelvra::e2e
