// A first start on a fresh home: the window opens no smaller than it allows, the empty state
// offers "Plain terminal", which opens a workspace with one native shell that takes the keyboard.

#include <gtest/gtest.h>

#include "E2eSession.h"

namespace kelvra::e2e {
namespace {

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

    const std::optional<QRect> plainTerminal = session->waitForText("Plain terminal");
    ASSERT_TRUE(plainTerminal) << "the empty state never showed; the screen read: "
                               << joined(session->readText()).toStdString();
    EXPECT_TRUE(session->paneShells().empty()) << "a shell ran before any workspace was opened";
    session->checkpoint("empty-state");

    session->click(plainTerminal->center());
    ASSERT_TRUE(E2eSession::waitUntil([&] { return session->paneShells().size() == 1; }))
        << "no shell started for the new workspace";
    const ProcessInfo shell = session->paneShells().front();
    EXPECT_EQ(shell.workingDirectory, session->home()) << "the plain terminal starts in the home folder";

    // The layout store records the one workspace with its one pane.
    const auto layout = session->dataDirectory() / "session_layout.json";
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const std::string text = E2eSession::readFile(layout);
        return text.find("\"tabs\"") != std::string::npos && text.find("\"paneTabs\"") != std::string::npos;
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

}

} // namespace
} // namespace kelvra::e2e
