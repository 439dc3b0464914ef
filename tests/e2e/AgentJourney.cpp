// An agent started from the pane agent menu: its pane shows it, its hook events move the pane
// through working, waiting for the user and done, the workspace's card in the sidebar and the
// launcher badge follow, and what the person types in the pane reaches the agent.

#include <gtest/gtest.h>

#include "AgentJourneySupport.h"

namespace kelvra::e2e {
namespace {

// The sidebar mark animates while an agent works: two pictures of it differ.
bool slotAnimates(const E2eSession& session, QRect slot) {
    QImage previous = session.windowImage();
    return E2eSession::waitUntil([&] {
        const QImage next = session.windowImage();
        const bool moved = sidebar::slotChange(previous, next, slot) > 0.02;
        previous = next;
        return moved;
    });
}

// The mark stands still and is no waiting dot: the quiet terminal mark.
bool slotIsQuiet(const E2eSession& session, QRect slot) {
    QImage previous = session.windowImage();
    return E2eSession::waitUntil([&] {
        const QImage next = session.windowImage();
        const bool still = sidebar::slotChange(previous, next, slot) == 0 && !sidebar::showsWaitingDot(next, slot);
        previous = next;
        return still;
    });
}

TEST(AgentJourney, AgentFromThePaneMenuWorksWaitsForInputAndFinishes) {
    QString whyNot;
    const auto badge = LauncherBadgeMonitor::start(&whyNot);
    ASSERT_TRUE(badge) << whyNot.toStdString();
    E2eSession::Options options;
    options.environment.emplace_back(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), badge->address());
    const auto session = sessionWithScriptedAgent(&whyNot, options);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    installClaudeHooks(session->home());
    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << session->output().toStdString();
    ASSERT_TRUE(closeSetupWizard(*session));
    ASSERT_TRUE(openPlainTerminal(*session));

    // The workspace is named after the home folder; OCR reads its random tail unreliably.
    const QString workspace = QString::fromStdString(session->home().filename().string()).left(10);
    const auto slot = sidebar::statusSlot(*session, workspace);
    ASSERT_TRUE(slot) << "no workspace card reads " << workspace.toStdString();
    const QImage idle = session->windowImage();
    EXPECT_FALSE(sidebar::showsWaitingDot(idle, *slot));

    ASSERT_TRUE(openPaneAgentMenu(*session)) << "the pane's new-pane button opened no menu";
    session->checkpoint("agent-menu");
    ASSERT_TRUE(launchAgentFromMenu(*session)) << "choosing Claude Code started no agent";
    const AgentRun started = agentRuns(session->home()).back();
    EXPECT_EQ(started.first("start")->value("argv", nlohmann::json::array()),
              nlohmann::json::array({"--dangerously-skip-permissions"}))
        << "the menu launches the agent with its approvals off";
    // The new pane carries the agent's name in its header, and the crew gives it a callsign.
    EXPECT_TRUE(session->waitForText(QStringLiteral("Claude Code"), QRect(session->windowGeometry().width() / 2, 0,
                                                                         session->windowGeometry().width() / 2, 140)))
        << "the agent pane's header does not name the agent";

    // Typed into the agent's pane (it has the keyboard once it arrives): the prompt reaches the
    // agent, whose prompt hook marks the pane as working until the agent is let go.
    session->typeLine(QStringLiteral("please hold then ask"));
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const auto prompts = agentRuns(session->home()).back().prompts();
        return !prompts.empty() && prompts.back() == "please hold then ask";
    })) << "the typed prompt never reached the agent";
    EXPECT_TRUE(slotAnimates(*session, *slot)) << "the workspace card shows no working agent";
    session->checkpoint("working");
    {
        const auto counts = badge->counts();
        EXPECT_TRUE(counts.empty() || !counts.back()) << "the badge counts a working agent";
    }

    // The agent asks for permission: the card shows the waiting dot, the badge counts it and a
    // desktop notification goes out.
    ASSERT_TRUE(E2eSession::waitUntil([&] { return releaseHeldAgent(session->home()); }));
    EXPECT_TRUE(E2eSession::waitUntil([&] { return sidebar::showsWaitingDot(session->windowImage(), *slot); }))
        << "the workspace card shows no waiting agent";
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const auto counts = badge->counts();
        return !counts.empty() && counts.back() == 1;
    })) << "the launcher badge never counted the waiting agent";
    session->checkpoint("needs-input");

    // The person answers with one key, as Claude Code's menu takes it; the turn ends.
    session->type(QStringLiteral("1"));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return agentRuns(session->home()).back().first("permission").has_value(); }));
    EXPECT_TRUE(agentRuns(session->home()).back().first("permission")->value("allowed", false));
    const std::string folder = started.first("start")->value("cwd", "");
    EXPECT_EQ(std::filesystem::weakly_canonical(folder), std::filesystem::weakly_canonical(session->home()))
        << "the agent pane opened in another folder than the pane beside it";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "approved.txt")) << "the agent's tool never ran";
    EXPECT_TRUE(slotIsQuiet(*session, *slot)) << "the workspace card still shows the agent busy or waiting";
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const auto counts = badge->counts();
        return !counts.empty() && !counts.back();
    })) << "the launcher badge kept counting after the answer";
    session->checkpoint("done");

    // A second prompt after a one-key answer is typed into an empty prompt line.
    session->typeLine(QStringLiteral("thanks"));
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        const auto prompts = agentRuns(session->home()).back().prompts();
        return !prompts.empty() && prompts.back() == "thanks";
    })) << "the second prompt never reached the agent";
}

} // namespace
} // namespace kelvra::e2e
