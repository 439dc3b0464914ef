// Quitting and starting again brings the work back: the workspace, its pane tabs and splits, each
// pane's shell in its folder, and a pane's past commands (panes with command blocks keep them; a
// plain terminal keeps none). A second start while one runs brings
// the running one's window back instead of opening another.

#include <gtest/gtest.h>

#include "AgentJourneySupport.h"

#include <QProcess>

#include <set>

namespace kelvra::e2e {
namespace {

namespace fs = std::filesystem;

std::set<fs::path> shellFolders(const E2eSession& session) {
    std::set<fs::path> folders;
    for (const ProcessInfo& shell : terminalShells(session))
        folders.insert(fs::weakly_canonical(shell.workingDirectory));
    return folders;
}

// Pane ids and folders of every leaf of a layout, in order.
void collectLeaves(const nlohmann::json& node, std::vector<std::pair<std::string, std::string>>& leaves) {
    if (node.contains("leaf")) {
        const auto& leaf = node["leaf"]["_0"];
        leaves.emplace_back(leaf.value("id", ""), leaf.value("workingDirectory", ""));
        return;
    }
    if (node.contains("branch"))
        for (const auto& child : node["branch"]["children"])
            collectLeaves(child["node"], leaves);
}

// Per pane tab of the first workspace, its leaves.
std::vector<std::vector<std::pair<std::string, std::string>>> paneTabs(const E2eSession& session) {
    std::vector<std::vector<std::pair<std::string, std::string>>> tabs;
    const auto layout = session.layout();
    if (!layout || !layout->contains("tabs") || (*layout)["tabs"].empty())
        return tabs;
    for (const auto& paneTab : (*layout)["tabs"][0]["paneTabs"]) {
        tabs.emplace_back();
        collectLeaves(paneTab["root"], tabs.back());
    }
    return tabs;
}

bool windowIsViewable(const E2eSession& session) {
    return session.runOnDisplay(QStringLiteral("xwininfo"), {QStringLiteral("-id"), session.windowId()})
        .contains(QStringLiteral("IsViewable"));
}

TEST(RestartJourney, QuitAndStartAgainRestoresTheWorkAndASecondStartRaisesTheFirst) {
    QString whyNot;
    const auto session = sessionWithScriptedAgent(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    const fs::path first = session->scratch() / "first", second = session->scratch() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << session->output().toStdString();
    ASSERT_TRUE(closeSetupWizard(*session));
    ASSERT_TRUE(openPlainTerminal(*session));

    // Beside the plain terminal, a terminal with command blocks: the pane agent menu starts an
    // agent in one, and the agent is left at once.
    ASSERT_TRUE(E2eSession::waitUntil([&] { return paneTabs(*session).size() == 1; }));
    ASSERT_TRUE(openPaneAgentMenu(*session));
    ASSERT_TRUE(launchAgentFromMenu(*session));
    session->typeLine(QStringLiteral("/exit"));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return agentRuns(session->home()).back().first("exit").has_value(); }))
        << "the agent did not end";
    session->typeLine(QStringLiteral("cd ") + QString::fromStdString(first.string()));
    // The folder reaches the layout once the shell is back at its prompt: until then the keys go to
    // the running command, Ctrl+T included.
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const auto tabs = paneTabs(*session);
        return tabs.size() == 1 && tabs[0].size() == 2 && fs::weakly_canonical(tabs[0][1].second) == fs::weakly_canonical(first);
    })) << "the cd never reached the layout";

    // A second pane tab of the same kind, moved elsewhere, with a command whose output stays in
    // its scrollback.
    session->key(QStringLiteral("ctrl+t"));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return paneTabs(*session).size() == 2 && terminalShells(*session).size() == 3; }))
        << "no second pane tab";
    session->typeLine(QStringLiteral("cd ") + QString::fromStdString(second.string()) +
                      QStringLiteral(" && echo restore-marker-$((6*7))"));
    const fs::path sessions = session->dataDirectory() / "sessions";
    const std::string restoredPane = paneTabs(*session)[1].front().first;
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        return E2eSession::readFile(sessions / ("blocks-" + restoredPane + ".json")).find("restore-marker-42") != std::string::npos;
    })) << "the pane's commands never reached its scrollback file";

    const std::set<fs::path> folders{fs::weakly_canonical(session->home()), fs::weakly_canonical(first),
                                     fs::weakly_canonical(second)};
    ASSERT_TRUE(E2eSession::waitUntil([&] { return shellFolders(*session) == folders; }))
        << "the shells are not in the folders they were sent to";
    // The layout records the split and the second pane tab.
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const auto tabs = paneTabs(*session);
        return tabs.size() == 2 && tabs[0].size() == 2 && tabs[1].size() == 1;
    })) << E2eSession::readFile(session->dataDirectory() / "session_layout.json");
    session->checkpoint("before-quit");

    // Quit by closing the window, as a person would.
    ASSERT_TRUE(session->focusMainWindow());
    session->key(QStringLiteral("alt+F4"));
    const auto exitCode = session->waitForExit();
    ASSERT_TRUE(exitCode) << "the application did not quit when its window closed";
    EXPECT_EQ(*exitCode, 0);
    const auto before = paneTabs(*session);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].size(), 2u);
    ASSERT_EQ(before[1].size(), 1u);
    EXPECT_EQ(fs::weakly_canonical(before[0][1].second), fs::weakly_canonical(first)) << "quitting lost a pane's folder";
    EXPECT_EQ(fs::weakly_canonical(before[1][0].second), fs::weakly_canonical(second)) << "quitting lost a pane's folder";

    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << session->output().toStdString();
    if (session->findWindow(QStringLiteral("Setup Wizard")))
        ASSERT_TRUE(closeSetupWizard(*session));
    EXPECT_TRUE(E2eSession::waitUntil([&] { return shellFolders(*session) == folders; }))
        << "the restored panes' shells are not in their folders";
    EXPECT_EQ(paneTabs(*session), before) << "the workspace's pane tabs and splits changed across the restart";
    // The pane tab that was in front is in front again, its pane showing its past command.
    EXPECT_TRUE(session->waitForText(QStringLiteral("restore-marker-42"))) << "the restored pane shows no scrollback";
    session->checkpoint("restored");

    // A second start while this one runs: it hands over to the running one, which shows its
    // window again, and ends.
    session->runOnDisplay(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), session->windowId()});
    ASSERT_TRUE(E2eSession::waitUntil([&] { return !windowIsViewable(*session); })) << "the window could not be minimised";
    QProcess again;
    again.setProcessEnvironment(session->applicationEnvironment());
    again.setWorkingDirectory(QString::fromStdString(session->home().string()));
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QStringLiteral(KELVRA_APP_BINARY), {});
    ASSERT_TRUE(again.waitForStarted(30000));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return again.state() == QProcess::NotRunning; }))
        << "the second start kept running: " << again.readAll().toStdString();
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << again.readAll().toStdString();
    EXPECT_TRUE(E2eSession::waitUntil([&] { return windowIsViewable(*session); })) << "the first window stayed hidden";
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(shellFolders(*session), folders) << "the second start disturbed the running panes";
    session->checkpoint("raised");

    // Quit Kelvra with Ctrl+Q from the pane's composer: the application ends the same way,
    // keeping the layout.
    ASSERT_TRUE(session->focusMainWindow());
    session->key(QStringLiteral("ctrl+q"));
    const auto quitCode = session->waitForExit();
    ASSERT_TRUE(quitCode) << "Ctrl+Q did not quit";
    EXPECT_EQ(*quitCode, 0);
    EXPECT_EQ(paneTabs(*session), before) << "quitting changed the saved pane tabs";
}

} // namespace
} // namespace kelvra::e2e
