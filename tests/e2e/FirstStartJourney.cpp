// A first start on a fresh home: the window opens no smaller than it allows, the empty state
// offers "Plain terminal", which opens a workspace with one native shell that takes the keyboard.

#include <gtest/gtest.h>

#include "E2eSession.h"
#include "JourneySteps.h"

namespace kelvra::e2e {
namespace {

// The colour of the mark a block shows left of its command: the words' box is found by OCR.
struct MarkColours {
    int red = 0;
    int blue = 0;
};
MarkColours markLeftOf(const QImage& window, const QRect& word) {
    MarkColours found;
    const QRect mark = QRect(word.left() - 30, word.top(), 28, word.height()) & window.rect();
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x) {
            const QRgb pixel = window.pixel(x, y);
            if (qRed(pixel) > 150 && qRed(pixel) - qBlue(pixel) > 60 && qRed(pixel) - qGreen(pixel) > 40)
                ++found.red;
            if (qBlue(pixel) > 150 && qBlue(pixel) - qRed(pixel) > 60)
                ++found.blue;
        }
    return found;
}

TEST(FirstStartJourney, PlainTerminalOpensAShellThatTakesTheKeyboard) {
    QString whyNot;
    const auto session = E2eSession::create(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << "no window appeared:\n" << session->output().toStdString();

    const QRect window = session->windowGeometry();
    const std::optional<QSize> minimum = session->windowMinimumSize();
    ASSERT_TRUE(minimum) << "the window asks for no minimum size";
    EXPECT_GE(window.width(), minimum->width());
    EXPECT_GE(window.height(), minimum->height());

    // A fresh install opens the setup wizard over the window; the user closes it.
    const std::optional<QString> wizard = session->waitForWindowNamed("Setup Wizard");
    ASSERT_TRUE(wizard) << "a first start offers no setup";
    ASSERT_TRUE(session->activate(*wizard));
    session->key("Escape");
    ASSERT_TRUE(E2eSession::waitUntil([&] { return !session->findWindow("Setup Wizard"); }))
        << "the setup wizard stayed open";
    ASSERT_TRUE(session->focusMainWindow());

    ASSERT_TRUE(session->waitForText("Plain terminal")) << "the empty state never showed; the screen read: "
                                                        << joined(session->readText()).toStdString();
    EXPECT_TRUE(session->paneShells().empty()) << "a shell ran before any workspace was opened";
    session->checkpoint("empty-state");

    const std::optional<pid_t> shellPid = steps::openPlainTerminal(*session);
    ASSERT_TRUE(shellPid) << "no shell started for the new workspace";
    ASSERT_EQ(session->paneShells().size(), 1u);
    const ProcessInfo shell = session->paneShells().front();
    EXPECT_EQ(shell.workingDirectory, session->home()) << "the plain terminal starts in the home folder";
    EXPECT_FALSE(shell.arguments.contains("--rcfile")) << "a plain terminal runs the shell as it is";

    // The layout store records the one workspace with its one pane.
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const auto saved = session->layout();
        return saved && layout::workspaces(*saved).size() == 1 &&
               layout::leaves(layout::root(layout::paneTabs(layout::workspaces(*saved)[0])[0])).size() == 1;
    })) << "the new workspace was never saved";

    // "Plain terminal" is a native terminal: the typed command runs in its shell (its side effect
    // lands in the scratch folder) and the grid shows the output.
    const QString marker = QString::fromStdString((session->scratch() / "ran").string());
    session->typeLine("echo hello; touch " + marker);
    ASSERT_TRUE(E2eSession::waitUntil([&] { return std::filesystem::exists(marker.toStdString()); }))
        << "the command never reached the shell";
    const auto hellos = [&] {
        int count = 0;
        for (const TextMatch& word : session->readText())
            count += word.text.compare("hello", Qt::CaseInsensitive) == 0 ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(E2eSession::waitUntil([&] { return hellos() >= 1; }))
        << "the output never showed; the screen read: " << joined(session->readText()).toStdString();
    session->checkpoint("plain-terminal");

    // A workspace with blocks: the command becomes a block showing its output; a failing
    // command's block carries the failure mark (the prompt chevron turns red).
    const std::optional<pid_t> blocksShell = steps::openBlocksWorkspace(*session);
    ASSERT_TRUE(blocksShell) << "no workspace with blocks opened; the screen read: "
                             << joined(session->readText()).toStdString();
    const QString second = QString::fromStdString((session->scratch() / "ran-in-blocks").string());
    session->typeLine("echo hello; touch " + second);
    ASSERT_TRUE(E2eSession::waitUntil([&] { return std::filesystem::exists(second.toStdString()); }))
        << "the command never reached the workspace's shell";
    session->typeLine("false");
    std::optional<QRect> succeeded;
    std::optional<QRect> failed;
    QImage picture;
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        picture = session->windowImage();
        const auto words = E2eSession::readText(picture, picture.rect());
        succeeded = E2eSession::findText(words, "echo hello");
        failed = E2eSession::findText(words, "false");
        // The block's command line shows "hello;" (the whole line), its output "hello".
        int count = 0;
        for (const TextMatch& word : words)
            count += word.text.startsWith("hello", Qt::CaseInsensitive) ? 1 : 0;
        return succeeded && failed && count >= 2;
    })) << "the blocks never showed; the screen read: " << joined(session->readText()).toStdString();
    session->checkpoint("blocks");
    // The line shows as soon as it runs; its mark takes the failure colour once the shell reports
    // the end, a moment later.
    MarkColours bad = markLeftOf(picture, *failed);
    E2eSession::waitUntil([&] {
        picture = session->windowImage();
        bad = markLeftOf(picture, *failed);
        return bad.red > 5;
    });
    const MarkColours good = markLeftOf(picture, *succeeded);
    EXPECT_GT(good.blue, 5) << "the succeeded block's mark is not the accent colour";
    EXPECT_EQ(good.red, 0);
    EXPECT_GT(bad.red, 5) << "the failed block carries no failure mark";
}

} // namespace
} // namespace kelvra::e2e
