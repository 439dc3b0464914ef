// The copilot's roster of live agents and its task assignment, against fake agents in real panes
// and a loopback language model.
#include "TerminalPaneFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "AI/PromptImprover.h"
#include "Terminal/PseudoTerminal.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessProbe.h"
#include "support/QtWait.h"
#include "support/TaskOutcome.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;
using AgentStatus = AssistantAgentTools::Status;

// A hook event as an agent's hook script writes it into the terminal.
std::string agentHook(const std::string& event, const std::string& extra = "") {
    return "\x1b]777;notify;warp://cli-agent;{\"v\":1,\"agent\":\"claude\",\"event\":\"" + event + "\"" + extra + "}\x07";
}

nlohmann::json chatAnswer(const std::string& text) {
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}};
}

class AssistantAgents : public test::TerminalPaneTest {
protected:
    AssistantAgents() {
        // "claude" here is the pty helper recording what it reads, so a test sees every typed byte.
        const auto script = tools.write("claude", std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' record \"$@\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    }

    // A workspace whose one pane runs an agent, once the model has named it; "claude" records.
    Uuid agentPane(const std::string& command = "claude") {
        test::PaneOptions options;
        const auto file = tools.path() / ("read-" + std::to_string(++m_recorders));
        options.launchCommand = command == "claude" ? "claude " + file.string() + " raw" : command;
        const Uuid pane = openPane(std::move(options));
        EXPECT_TRUE(test::waitUntil([&] { return tracker(pane).agent() && tracker(pane).paneName(); }));
        if (command == "claude") {
            EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(file.string() + ".ready"); }));
            m_files[pane] = file;
        }
        return pane;
    }
    std::string received(const Uuid& pane) {
        std::ifstream in(m_files[pane], std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The text and its Return reached the agent.
    bool shows(const Uuid& pane, const std::string& text) {
        return test::waitUntil([&] { return received(pane).find(text + "\r") != std::string::npos; });
    }
    // Nothing reached the pane: no prompt went to its agent and it read none of the text.
    bool untouched(const Uuid& pane, const std::string& text) {
        QCoreApplication::processEvents();
        return received(pane).find(text) == std::string::npos &&
               tracker(pane).latestQuery() != QString::fromStdString(text);
    }
    std::string callsign(const Uuid& pane) { return tracker(pane).paneName()->toStdString(); }
    void configureImprover() {
        AppSettings settings = model->settings();
        settings.aiBackend = AIBackend::local;
        settings.openAIBaseURL = server.baseURL() + "/v1";
        model->setSettings(settings);
    }
    // The hook event as the agent prints it; the tracker may see it only after earlier output.
    void block(const Uuid& pane, const std::string& summary) {
        session(pane).consume(agentHook("permission_request", ",\"summary\":\"" + summary + "\""));
        EXPECT_TRUE(test::waitUntil([&] { return tracker(pane).status().isBlocked(); }));
    }
    void submitted(const Uuid& pane, const std::string& query) {
        session(pane).consume(agentHook("prompt_submit", ",\"query\":\"" + query + "\""));
        EXPECT_TRUE(test::waitUntil([&] { return tracker(pane).latestQuery() == QString::fromStdString(query); }));
    }
    std::string assign(const std::string& who, const std::string& prompt) {
        auto outcome = test::awaitOutcome(model->assistantAssignTask(who, prompt));
        EXPECT_FALSE(outcome.error) << *outcome.error;
        return outcome.value.value_or("");
    }

    LoopbackHttpServer server;
    test::TempDir tools{"kelvra-recorders"};

private:
    std::map<Uuid, std::filesystem::path> m_files;
    int m_recorders = 0;
};

TEST_F(AssistantAgents, TheRosterHoldsOnlyLiveAgentsInWalkOrder) {
    const Uuid plain = openPane();
    const Uuid first = agentPane();
    const Uuid second = agentPane("codex");
    // One workspace of two pane tabs: the plain shell first, then the Codex pane.
    addWorkspaceOf({{plain}, {second}});
    waitForShell(plain);

    const auto roster = model->assistantAgentRoster();
    std::vector<std::pair<Uuid, std::string>> seen;
    for (const auto& entry : roster)
        seen.emplace_back(entry.paneID, entry.agentName);
    // The second pane shows twice: in its own workspace and in the one added last.
    EXPECT_EQ(seen, (std::vector<std::pair<Uuid, std::string>>{
                        {first, "Claude Code"}, {second, "Codex"}, {second, "Codex"}}));
    EXPECT_EQ(roster[0].callsign, callsign(first));
    EXPECT_EQ(roster[0].workspace, model->displayTitle(*model->tabs()[1]));
    EXPECT_EQ(roster[0].status, AgentStatus::ready());
    EXPECT_EQ(roster[0].lastTask, std::nullopt);
}

TEST_F(AssistantAgents, TheRosterStatusFollowsTheTracker) {
    const Uuid pane = agentPane();
    submitted(pane, "fix the login");
    auto entry = model->assistantAgentRoster().at(0);
    EXPECT_EQ(entry.status, AgentStatus::working());
    EXPECT_EQ(entry.lastTask, "fix the login");

    block(pane, "Bash");
    entry = model->assistantAgentRoster().at(0);
    ASSERT_EQ(entry.status.kind, AgentStatus::Kind::waitingOnUser);
    EXPECT_EQ(entry.status.message, "Bash");

    session(pane).consume(agentHook("stop"));
    EXPECT_TRUE(test::waitUntil([&] { return tracker(pane).status().isSuccess(); }));
    EXPECT_EQ(model->assistantAgentRoster().at(0).status, AgentStatus::ready());
}

TEST_F(AssistantAgents, AnAgentThatExitedLeavesTheRoster) {
    const Uuid pane = agentPane("codex"); // a fake that an interrupt ends
    // The tracker forgets the name with the agent.
    const std::string name = callsign(pane);
    const PseudoTerminal& pty = session(pane).pty();
    ASSERT_TRUE(test::waitUntil([&] { return test::programHoldsTerminal(pty.masterFD(), pty.childPID()); }));
    // An interrupt typed while the shell hands over the terminal is lost, as for a user: press again.
    for (int attempt = 0; attempt < 10 && tracker(pane).agent(); ++attempt) {
        session(pane).sendRaw("\x03");
        test::waitUntil([&] { return !tracker(pane).agent(); }, 2s);
    }
    ASSERT_FALSE(tracker(pane).agent());
    EXPECT_TRUE(model->assistantAgentRoster().empty());
    EXPECT_EQ(assign(name, "anything"),
              "Error: no live agent called \"" + name + "\" — no CLI agents are running at all.");
}

TEST_F(AssistantAgents, UnknownAmbiguousAndBlockedAgentsGetNothingTyped) {
    EXPECT_EQ(assign("Luca", "x"), "Error: no live agent called \"Luca\" — no CLI agents are running at all.");
    const Uuid first = agentPane();
    const Uuid second = agentPane();
    const auto roster = model->assistantAgentRoster();
    EXPECT_EQ(assign(" nobody ", "x"), AssistantAgentTools::unknownCallsignText(" nobody ", roster));
    EXPECT_EQ(assign("", "x"), AssistantAgentTools::unknownCallsignText("", roster));

    block(second, "Bash");
    const std::string who = "  " + callsign(second) + "?!";
    EXPECT_EQ(assign(who, "xyzzy"), AssistantAgentTools::blockedText(model->assistantAgentRoster().at(1)));
    EXPECT_TRUE(untouched(first, "xyzzy"));
    EXPECT_TRUE(untouched(second, "xyzzy"));
    EXPECT_TRUE(model->toasts().empty());
}

TEST_F(AssistantAgents, WithoutAnImproverThePromptIsTypedAtOnce) {
    const Uuid other = agentPane();
    const Uuid pane = agentPane();
    ASSERT_TRUE(model->focusPane(other));
    const auto entry = model->assistantAgentRoster().at(1);
    EXPECT_EQ(assign(callsign(pane), "fix the login"), AssistantAgentTools::assignedText(entry));
    EXPECT_TRUE(shows(pane, "fix the login"));
    // Submitted with its Return: the agent took it as a prompt.
    EXPECT_EQ(tracker(pane).latestQuery(), "fix the login");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(model->activeTab()->focusedPaneID(), pane);
    ASSERT_EQ(model->assignmentBeams().size(), 1u);
    EXPECT_EQ(model->assignmentBeams()[0].paneID, pane);
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts()[0].text, "Kesta assigned a task to " + callsign(pane));
    EXPECT_EQ(model->toasts()[0].kind, ToastKind::success);
}

TEST_F(AssistantAgents, AWorkingAgentGetsThePromptQueued) {
    const Uuid pane = agentPane();
    submitted(pane, "first");
    const std::string title = model->displayTitle(*model->tabs()[0]);
    const std::string report = assign(callsign(pane), "second");
    EXPECT_EQ(report, "Task submitted to " + callsign(pane) + " (Claude Code) in workspace \"" + title + "\" — " +
                          callsign(pane) + " was mid-task, so the prompt is queued and runs when the current turn allows.");
    EXPECT_TRUE(shows(pane, "second"));
}

TEST_F(AssistantAgents, TheImproversRewriteIsTyped) {
    configureImprover();
    server.enqueue(Response::json(chatAnswer("\n  Refined: fix the login form.  \n")));
    const Uuid pane = agentPane();
    const auto before = model->assistantAgentRoster().at(0);
    const std::string report = assign(callsign(pane), "login broken");
    EXPECT_EQ(report, AssistantAgentTools::assignedText(before) +
                          " The prompt was auto-refined for Claude Code before submission.");
    EXPECT_TRUE(shows(pane, "Refined: fix the login form."));
    EXPECT_TRUE(untouched(pane, "login broken"));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto messages = server.requests()[0].json()["messages"];
    EXPECT_EQ(messages[0]["content"], PromptImprover::instructions() + PromptImprover::agentBriefing(CLIAgent::claude));
    EXPECT_EQ(messages[1]["content"],
              PromptImprover::buildUserPrompt("login broken", CLIAgent::claude, session(pane).hostWorkingDirectory()));
}

struct FailureRow {
    std::string name;
    Response answer;
    std::string reason;
};

class ImproverFailures : public AssistantAgents, public testing::WithParamInterface<FailureRow> {};

TEST_P(ImproverFailures, SubmitThePromptVerbatimWithANote) {
    configureImprover();
    server.enqueue(GetParam().answer);
    const Uuid pane = agentPane();
    const auto before = model->assistantAgentRoster().at(0);
    const std::string report = assign(callsign(pane), "login broken");
    EXPECT_EQ(report, AssistantAgentTools::assignedText(before) + " Note: the prompt improver failed (" +
                          GetParam().reason + ") — your prompt was submitted verbatim.");
    EXPECT_TRUE(shows(pane, "login broken"));
    EXPECT_EQ(model->toasts().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, ImproverFailures,
                         testing::Values(FailureRow{"WhiteSpace", Response::json(chatAnswer(" \n\t ")), "Empty model response"},
                                         FailureRow{"ServerError", Response::text("overloaded", 500), "HTTP 500: overloaded"}),
                         [](const auto& row) { return row.param.name; });

// What happens to the pane while the answer is awaited, done from the server's handler: the model
// has sent the request and waits for the answer.
TEST_F(AssistantAgents, AnAgentThatStartsWaitingMeanwhileGetsNothing) {
    configureImprover();
    const Uuid pane = agentPane();
    const std::string longTool(120, 'T'); // the refusal cuts it
    server.setHandler([&](const LoopbackHttpServer::Request&) {
        block(pane, longTool);
        return Response::json(chatAnswer("refined"));
    });
    const std::string report = assign(callsign(pane), "a task");
    const auto entry = model->assistantAgentRoster().at(0);
    ASSERT_EQ(entry.status.kind, AgentStatus::Kind::waitingOnUser);
    EXPECT_EQ(report, AssistantAgentTools::blockedText(entry));
    EXPECT_NE(report.find(std::string(90, 'T') + "…)"), std::string::npos) << report;
    EXPECT_TRUE(untouched(pane, "refined"));
    EXPECT_TRUE(model->toasts().empty());
}

TEST_F(AssistantAgents, AClosedPaneMeanwhileGetsNothingAndNoToast) {
    configureImprover();
    const Uuid pane = agentPane();
    const std::string name = callsign(pane);
    server.setHandler([&](const LoopbackHttpServer::Request&) {
        model->closePane(pane);
        return Response::json(chatAnswer("refined"));
    });
    EXPECT_EQ(assign(name, "task"), "Error: " + name +
                                        " is no longer available — the agent went away while the prompt was being "
                                        "prepared. Nothing was submitted.");
    EXPECT_TRUE(model->toasts().empty());
    EXPECT_TRUE(model->assignmentBeams().empty());
}

} // namespace
} // namespace kelvra
