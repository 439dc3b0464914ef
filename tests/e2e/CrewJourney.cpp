// Two agents in one workspace form a crew: the application installs its crew tool and registers
// it with Claude Code at start, the first agent orchestrates and the second works, the worker's
// "kelvra-crew list" sees both and its "send" reaches the orchestrator once the person hands the
// message over, and the crew badge's roster shows both.

#include <gtest/gtest.h>

#include "AgentJourneySupport.h"

#include <fstream>
#include <map>
#include <sstream>

namespace kelvra::e2e {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The crew members of the roster file, name -> role.
std::map<std::string, std::string> roster(const E2eSession& session) {
    std::map<std::string, std::string> members;
    const auto file = E2eSession::readJson(session.dataDirectory() / "crew.json");
    if (!file || !file->contains("members"))
        return members;
    for (const auto& member : (*file)["members"])
        members[member.value("name", "")] = member.value("role", "");
    return members;
}

TEST(CrewJourney, WorkerListsTheCrewAndItsMessageReachesTheOrchestrator) {
    QString whyNot;
    const auto session = sessionWithScriptedAgent(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    // Claude Code has been used on this computer before: its state file exists.
    std::ofstream(session->home() / ".claude.json") << "{\"numStartups\": 3}\n";
    installClaudeHooks(session->home());
    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << session->output().toStdString();
    ASSERT_TRUE(closeSetupWizard(*session));

    // With the crew on (the default), the start installs the crew tool and registers it with
    // Claude Code through Claude Code's own command line.
    const fs::path installed = session->home() / ".kelvra-ide" / "bin" / "kelvra-crew";
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const auto state = E2eSession::readJson(session->home() / ".claude.json");
        return state && state->contains("mcpServers") && (*state)["mcpServers"].contains("kelvra-crew");
    })) << "the crew tool was never registered with Claude Code";
    EXPECT_EQ(fileBytes(installed), fileBytes(KELVRA_CREW_BINARY)) << "the installed crew tool is not the built one";
    EXPECT_TRUE((fs::status(installed).permissions() & fs::perms::owner_exec) != fs::perms::none);
    const auto server = (*E2eSession::readJson(session->home() / ".claude.json"))["mcpServers"]["kelvra-crew"];
    EXPECT_EQ(server.value("command", ""), installed.string());
    EXPECT_EQ(server.value("args", nlohmann::json::array()), nlohmann::json::array({"mcp"}));
    EXPECT_TRUE(session->waitForText(QStringLiteral("Crew tools added"))) << "the person was not told";

    // Two agents beside the plain terminal: the first orchestrates, the second works.
    ASSERT_TRUE(openPlainTerminal(*session));
    ASSERT_TRUE(openPaneAgentMenu(*session));
    ASSERT_TRUE(launchAgentFromMenu(*session));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return roster(*session).size() == 1; }));
    ASSERT_TRUE(openPaneAgentMenu(*session)) << "the agent pane's new-pane button opened no menu";
    ASSERT_TRUE(launchAgentFromMenu(*session));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return roster(*session).size() == 2; }));
    std::string orchestrator, worker;
    for (const auto& [name, role] : roster(*session))
        (role == "orchestrator" ? orchestrator : worker) = name;
    ASSERT_FALSE(orchestrator.empty()) << "no orchestrator in the roster";
    ASSERT_FALSE(worker.empty()) << "no worker in the roster";
    session->checkpoint("two-agents");

    // The worker (the new pane has the keyboard) asks its crew tool who is there and messages the
    // orchestrator.
    session->typeLine(QStringLiteral(R"(run: "$KELVRA_CREW_CLI" list && "$KELVRA_CREW_CLI" send orchestrator "hello from the worker")"));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return agentRuns(session->home()).back().first("tool").has_value(); }))
        << "the worker never ran its crew tool";
    const auto tool = *agentRuns(session->home()).back().first("tool");
    const std::string listing = tool.value("output", "");
    EXPECT_EQ(tool.value("exitCode", -1), 0) << listing;
    EXPECT_NE(listing.find(orchestrator), std::string::npos) << listing;
    EXPECT_NE(listing.find(worker + " (you)"), std::string::npos) << listing;

    // The message waits on the orchestrator's pane until the person hands it over: the notice's
    // "Show" brings the person to that pane, whose mail button opens the held message.
    const auto notice = session->waitForText(QStringLiteral("has a message for"));
    ASSERT_TRUE(notice) << "no notice of the held message";
    if (const auto show = session->findText(QStringLiteral("Show"), QRect(notice->left() - 40, notice->top() - 30, 640, 90)))
        session->click(show->center());
    const QRect headers(session->windowGeometry().width() / 2, 0, session->windowGeometry().width() / 2, 140);
    std::optional<QRect> handOver;
    for (int attempt = 0; attempt < 2 && !handOver; ++attempt) {
        const auto name = session->waitForText(QString::fromStdString(orchestrator), headers, std::chrono::seconds(20));
        ASSERT_TRUE(name) << "the orchestrator's pane header does not show its name";
        // The header reads: name, crew badge, mail button.
        session->click(QPoint(name->right() + 52, name->center().y()));
        // The held message's card: "Discard" and, right of it, "Hand over to <name>".
        handOver = session->waitForText(QStringLiteral("Discard"), headers.adjusted(0, 0, 0, 400), std::chrono::seconds(15));
    }
    ASSERT_TRUE(handOver) << "the held message is not shown";
    EXPECT_TRUE(session->findText(QStringLiteral("hello from the worker"))) << "the held message's text is not shown";
    const auto handOverButton = panes::accentButtonRightOf(session->windowImage(), *handOver);
    ASSERT_TRUE(handOverButton) << "the held message offers no hand-over";
    session->checkpoint("held-mail");
    session->click(*handOverButton);
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        for (const std::string& prompt : agentRuns(session->home()).front().prompts())
            if (prompt.find("hello from the worker") != std::string::npos)
                return true;
        return false;
    })) << "the message never reached the orchestrator";

    // The orchestrator's crew badge opens the roster of both.
    const auto name = session->findText(QString::fromStdString(orchestrator), QRect(session->windowGeometry().width() / 2, 0,
                                                                                   session->windowGeometry().width() / 2, 140));
    ASSERT_TRUE(name) << "the orchestrator's pane header does not show its name";
    session->click(QPoint(name->right() + 18, name->center().y()));
    if (!session->waitForText(QString::fromStdString(worker), QRect(session->windowGeometry().width() / 2, 100,
                                                                   session->windowGeometry().width() / 2, 400),
                              std::chrono::seconds(10)))
        session->click(QPoint(name->right() + 18, name->center().y())); // the first click may only focus the pane
    EXPECT_TRUE(session->waitForText(QString::fromStdString(worker), QRect(session->windowGeometry().width() / 2, 100,
                                                                          session->windowGeometry().width() / 2, 400)))
        << "the roster does not list the worker";
    session->checkpoint("roster");
}

} // namespace
} // namespace kelvra::e2e
