// Panes in one workspace: splitting right and down, typing into each pane, dragging a divider,
// closing panes with the chord and with the header control, and reordering pane tabs by drag.

#include <gtest/gtest.h>

#include <fstream>

#include "E2eSession.h"
#include "JourneySteps.h"

namespace kelvra::e2e {
namespace {

using nlohmann::json;

// The active workspace's pane tabs as saved.
json savedPaneTabs(const E2eSession& session) {
    const auto saved = session.layout();
    if (!saved || layout::workspaces(*saved).empty())
        return json::array();
    return layout::paneTabs(layout::workspaces(*saved)[std::size_t(saved->value("activeTabIndex", 0))]);
}

std::size_t savedLeafCount(const E2eSession& session) {
    const json paneTabs = savedPaneTabs(session);
    return paneTabs.empty() ? 0 : layout::leaves(layout::root(paneTabs[0])).size();
}

// Types a command that writes the shell's own pid into `file`, and reads it back: the pane whose
// shell has the keyboard.
std::optional<pid_t> shellWithTheKeyboard(E2eSession& session, const std::string& name) {
    const auto file = session.scratch() / name;
    session.typeLine(QStringLiteral("echo $$ > %1").arg(QString::fromStdString(file.string())));
    std::optional<pid_t> pid;
    E2eSession::waitUntil([&] {
        const std::string text = E2eSession::readFile(file);
        if (text.empty() || text.back() != '\n')
            return false;
        pid = pid_t(std::stol(text));
        return true;
    });
    return pid;
}


using pixels::accentColumn;
using pixels::isAccent;

TEST(PanesJourney, SplitTypeDragCloseAndReorder) {
    QString whyNot;
    const auto session = E2eSession::create(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    std::string failure;
    ASSERT_TRUE(steps::startFirstRun(*session, &failure)) << failure;
    const std::optional<pid_t> first = steps::openPlainTerminal(*session);
    ASSERT_TRUE(first) << "no plain terminal opened";
    ASSERT_EQ(shellWithTheKeyboard(*session, "first"), first) << "the first pane's shell lacks the keyboard";

    // While a terminal has the keyboard, Ctrl+Shift+D reaches the Ctrl+D action: split right.
    auto before = session->paneShells();
    session->key("ctrl+shift+d");
    const std::optional<ProcessInfo> right = steps::waitForNewShell(*session, before);
    ASSERT_TRUE(right) << "no pane opened to the right";
    // The shell starts before its pane shows; a person types once the pane is there, focused.
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const QImage shown = session->windowImage();
        const auto border = accentColumn(shown, shown.height() / 2, shown.width() / 3);
        return border && *border > shown.width() / 2;
    })) << "the new pane never showed focused on the right";
    EXPECT_EQ(shellWithTheKeyboard(*session, "right"), right->pid) << "the new pane did not take the keyboard";
    ASSERT_TRUE(E2eSession::waitUntil([&] { return savedLeafCount(*session) == 2; }))
        << "the split was never saved";
    {
        const json root = layout::root(savedPaneTabs(*session)[0]);
        ASSERT_TRUE(root.contains("branch"));
        EXPECT_EQ(root["branch"].value("axis", ""), "horizontal");
    }
    session->checkpoint("split-right");

    // The divider between the two panes: just left of the focused (right) pane's accent border.
    QImage picture = session->windowImage();
    const int row = picture.height() / 2;
    const std::optional<int> rightBorder = accentColumn(picture, row, picture.width() / 3);
    ASSERT_TRUE(rightBorder) << "the focused pane shows no accent border";
    const QPoint divider(*rightBorder - 4, row);
    session->drag(divider, divider - QPoint(200, 0));
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const json root = layout::root(savedPaneTabs(*session)[0]);
        if (!root.contains("branch"))
            return false;
        const json& children = root["branch"]["children"];
        return children.size() == 2 && children[0].value("flex", 1.0) < children[1].value("flex", 1.0) * 0.9;
    })) << "dragging the divider left did not shrink the left pane";
    session->checkpoint("divider-dragged");

    // Split down from the Pane menu (Ctrl+Shift+D is taken by split right in a terminal).
    before = session->paneShells();
    ASSERT_TRUE(steps::clickText(*session, "Pane", 1, QRect(0, 0, session->windowGeometry().width() / 2, 60)))
        << "no menu bar; the window's top read: "
        << joined(session->readText(QRect(0, 0, session->windowGeometry().width() / 2, 60))).toStdString();
    ASSERT_TRUE(steps::clickText(*session, "Split Down"));
    const std::optional<ProcessInfo> below = steps::waitForNewShell(*session, before);
    ASSERT_TRUE(below) << "no pane opened below";
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        // The focused pane's top border now lies in the lower half, right of the divider.
        const QImage shown = session->windowImage();
        for (int y = shown.height() / 2; y < shown.height() - 20; ++y) {
            if (isAccent(shown.pixel(shown.width() - 60, y)))
                return true;
        }
        return false;
    })) << "the new pane never showed focused below";
    EXPECT_EQ(shellWithTheKeyboard(*session, "below"), below->pid);
    ASSERT_TRUE(E2eSession::waitUntil([&] { return savedLeafCount(*session) == 3; }));
    session->checkpoint("split-down");

    // A click in the first pane gives it the keyboard back.
    session->click(QPoint(divider.x() - 300, row));
    EXPECT_EQ(shellWithTheKeyboard(*session, "first-again"), first);

    // Ctrl+Shift+W reaches Close Pane; the confirmation's Ctrl+Return closes it and its shell ends.
    session->key("ctrl+shift+w");
    ASSERT_TRUE(session->waitForText("Close this pane?")) << "no confirmation; the screen read: "
                                                          << joined(session->readText()).toStdString();
    session->key("ctrl+Return");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return E2eSession::processEnded(*first); })) << "the closed pane's shell still runs";
    EXPECT_TRUE(E2eSession::waitUntil([&] { return savedLeafCount(*session) == 2; }));
    session->checkpoint("closed-by-chord");

    // A new pane tab (Ctrl+Shift+T reaches New Tab in a terminal), then the two tabs swap places
    // by dragging the second onto the first.
    before = session->paneShells();
    session->key("ctrl+shift+t");
    const std::optional<ProcessInfo> tabShell = steps::waitForNewShell(*session, before);
    ASSERT_TRUE(tabShell) << "no pane tab opened";
    ASSERT_TRUE(E2eSession::waitUntil([&] { return savedPaneTabs(*session).size() == 2; }));

    // From the terminal's grid, Meta+Shift+Tab (which X delivers as Back-Tab) shows the previous
    // pane tab and Meta+Tab the next; the shell sees neither, so a line typed next reaches the
    // shell of the tab in front whole.
    const auto activePaneTab = [&] {
        const auto saved = session->layout();
        if (!saved || layout::workspaces(*saved).empty())
            return -1;
        return layout::workspaces(*saved)[std::size_t(saved->value("activeTabIndex", 0))].value("activePaneTab", -1);
    };
    ASSERT_TRUE(E2eSession::waitUntil([&] { return activePaneTab() == 1; }));
    session->key("super+shift+Tab");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return activePaneTab() == 0; })) << "Meta+Shift+Tab did not show the previous tab";
    const std::optional<pid_t> back = shellWithTheKeyboard(*session, "previous-tab");
    EXPECT_TRUE(back && (*back == right->pid || *back == below->pid)) << "the previous tab's pane lacks the keyboard";
    session->key("super+Tab");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return activePaneTab() == 1; })) << "Meta+Tab did not show the next tab";
    EXPECT_EQ(shellWithTheKeyboard(*session, "next-tab"), tabShell->pid) << "the next tab's pane lacks the keyboard";
    session->checkpoint("tab-chords");
    const json tabsBefore = savedPaneTabs(*session);
    const QRect window = session->windowGeometry();
    // The new tab's terminal shows a command and its output; both stay drawn when its tab moves.
    // The output starts on the next line at the prompt's column, left of the command.
    const auto outputUnder = [](const QRect& command) {
        return QRect(command.left() - 150, command.bottom() + 2, command.width() + 150, command.height() * 2);
    };
    const auto showsCommandAndOutput = [&] {
        const std::optional<QRect> command = session->findText("echo tab-marker");
        return command && session->findText("tab-marker", outputUnder(*command));
    };
    ASSERT_TRUE(steps::waitForFocusedPane(*session));
    session->typeLine("echo tab-marker");
    ASSERT_TRUE(E2eSession::waitUntil(showsCommandAndOutput))
        << "the new tab never showed the command and its output; the screen read: "
        << joined(session->readText()).toStdString();
    std::vector<QRect> tabs;
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        tabs.clear();
        // The tab strip is the row of the workspace's name right of the sidebar, above the panes.
        // (the pane header below repeats the name: only the topmost row counts).
        for (const TextMatch& word : session->readText(QRect(window.width() / 5, 0, window.width(), 120)))
            if (word.text.contains("kelvra", Qt::CaseInsensitive))
                tabs.push_back(word.box);
        if (tabs.empty())
            return false;
        const int top = std::min_element(tabs.begin(), tabs.end(), [](const QRect& a, const QRect& b) {
                            return a.center().y() < b.center().y();
                        })->center().y();
        std::erase_if(tabs, [&](const QRect& box) { return std::abs(box.center().y() - top) > 8; });
        return tabs.size() >= 2;
    })) << "the tab strip shows no two tabs";
    std::sort(tabs.begin(), tabs.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    session->drag(tabs[1].center(), QPoint(tabs[0].left() - 10, tabs[0].center().y()), 16);
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const json tabsAfter = savedPaneTabs(*session);
        return tabsAfter.size() == 2 && tabsAfter[0]["root"] == tabsBefore[1]["root"] &&
               tabsAfter[1]["root"] == tabsBefore[0]["root"];
    })) << "dragging the second tab before the first did not reorder them";
    EXPECT_TRUE(E2eSession::waitUntil(showsCommandAndOutput))
        << "the moved tab's terminal lost lines; the screen read: " << joined(session->readText()).toStdString();
    session->checkpoint("tabs-reordered");

    // Back in the split tab, the header's close control closes the focused pane.
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const json tabsAfter = savedPaneTabs(*session);
        return tabsAfter.size() == 2 && layout::leaves(layout::root(tabsAfter[1])).size() == 2;
    }));
    // A click on the split tab, now the second, shows it again.
    session->click(tabs[1].center());
    const int tabRow = tabs[0].center().y();
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        // The split tab shows two pane headers under the tab row.
        int headers = 0;
        for (const TextMatch& word : session->readText(QRect(window.width() / 5, 0, window.width(), window.height())))
            headers += word.text.contains("kelvra", Qt::CaseInsensitive) && word.box.center().y() > tabRow + 15;
        return headers >= 2;
    })) << "the split tab never showed again";
    std::vector<pid_t> splitShells;
    for (const ProcessInfo& shell : session->paneShells())
        if (shell.pid != tabShell->pid)
            splitShells.push_back(shell.pid);
    ASSERT_EQ(splitShells.size(), 2u);
    // The focused pane's card: its accent border's right edge and top edge; the close control
    // is the header's last one.
    std::optional<QPoint> closeControl;
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        picture = session->windowImage();
        // The card's top border crosses the column near the window's right edge first (the tab
        // strip's accent underline sits under the tabs at the left).
        for (int y = 40; y < picture.height() - 40; ++y) {
            if (!isAccent(picture.pixel(picture.width() - 40, y)))
                continue;
            for (int x = picture.width() - 1; x > picture.width() / 2; --x)
                if (isAccent(picture.pixel(x, y + 15))) {
                    closeControl = QPoint(x - 21, y + 15);
                    return true;
                }
            return false;
        }
        return false;
    })) << "no focused pane card found";
    session->moveMouse(*closeControl - QPoint(60, 0)); // hovering the header shows its controls
    session->click(*closeControl);
    ASSERT_TRUE(session->waitForText("Close this pane?")) << "no confirmation; the screen read: "
                                                          << joined(session->readText()).toStdString();
    session->key("ctrl+Return");
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const json tabsAfter = savedPaneTabs(*session);
        return tabsAfter.size() == 2 && layout::leaves(layout::root(tabsAfter[1])).size() == 1;
    })) << "the header's close control did not close the pane";
    EXPECT_TRUE(E2eSession::waitUntil([&] { return E2eSession::processEnded(splitShells[0]) || E2eSession::processEnded(splitShells[1]); }));
    session->checkpoint("closed-by-header");

    // Ctrl+Shift+Q from the terminal (whose shell keeps Ctrl+Q) quits Kelvra, as closing the
    // window does, and the panes' shells end with it.
    ASSERT_TRUE(session->focusMainWindow());
    ASSERT_TRUE(shellWithTheKeyboard(*session, "before-quit")) << "no terminal has the keyboard";
    session->key("ctrl+shift+q");
    const auto exitCode = session->waitForExit();
    ASSERT_TRUE(exitCode) << "Ctrl+Shift+Q did not quit";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(savedPaneTabs(*session).size(), 2u) << "quitting lost the pane tabs";
}

} // namespace
} // namespace kelvra::e2e
