#include "Crew/CrewPrompts.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using RosterLine = CrewPrompts::RosterLine;

// Every expected text below is written out from the crew's wording, not built the way the code
// builds it.

struct TextCase {
    const char* name;
    std::string actual;
    std::string expected;
};

class CrewPromptsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CrewPromptsTest, Produces) {
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

const auto byName = [](const auto& row) { return std::string(row.param.name); };

INSTANTIATE_TEST_SUITE_P(
    Sanitized, CrewPromptsTest,
    ::testing::Values(TextCase{"CrLfBecomesLf", CrewPrompts::sanitized("one\r\ntwo\r\n"), "one\ntwo\n"},
                      TextCase{"LoneCrBecomesLf", CrewPrompts::sanitized("one\rtwo"), "one\ntwo"},
                      TextCase{"CrCrLf", CrewPrompts::sanitized("a\r\r\nb"), "a\n\nb"},
                      TextCase{"EscapeDropped", CrewPrompts::sanitized("\x1b[31mred\x1b[0m"), "[31mred[0m"},
                      TextCase{"NulDropped", CrewPrompts::sanitized(std::string("a\0b", 3)), "ab"},
                      TextCase{"OtherC0AndDelDropped", CrewPrompts::sanitized("a\x07\x08\x0b\x0c\x7f" "b"), "ab"},
                      TextCase{"C1ControlsDropped", CrewPrompts::sanitized("a\u0085b\u009bc\u0080d"), "abcd"},
                      TextCase{"LatinOneKept", CrewPrompts::sanitized("\u00a0caf\u00e9"), "\u00a0caf\u00e9"},
                      TextCase{"LineSeparatorBecomesLf", CrewPrompts::sanitized("a\u2028b"), "a\nb"},
                      TextCase{"ParagraphSeparatorBecomesLf", CrewPrompts::sanitized("a\u2029b"), "a\nb"},
                      TextCase{"TabsKept", CrewPrompts::sanitized("a\tb\t"), "a\tb\t"},
                      TextCase{"EmojiKept", CrewPrompts::sanitized("ship it 🚀 👩‍💻"), "ship it 🚀 👩‍💻"},
                      TextCase{"InvalidUtf8Replaced", CrewPrompts::sanitized("a\xff" "b"), "a\uFFFDb"},
                      TextCase{"Empty", CrewPrompts::sanitized(""), ""}),
    byName);

INSTANTIATE_TEST_SUITE_P(
    PresenceText, CrewPromptsTest,
    ::testing::Values(
        TextCase{"Working", CrewPrompts::presenceText(CrewPresence::working()), "working"},
        TextCase{"Idle", CrewPrompts::presenceText(CrewPresence::idle()), "idle"},
        TextCase{"Launching", CrewPrompts::presenceText(CrewPresence::launching()), "starting"},
        TextCase{"Offline", CrewPrompts::presenceText(CrewPresence::offline()), "offline (its agent is not running)"},
        TextCase{"NeedsInputWithMessage",
                 CrewPrompts::presenceText(CrewPresence::needsInput("  Waiting for permission\n")),
                 "needs a person's input: Waiting for permission"},
        TextCase{"NeedsInputLongMessage", CrewPrompts::presenceText(CrewPresence::needsInput(std::string(200, 'q'))),
                 "needs a person's input: " + std::string(120, 'q')},
        TextCase{"NeedsInputBlankMessage", CrewPrompts::presenceText(CrewPresence::needsInput(" \n ")),
                 "needs a person's input"},
        TextCase{"NeedsInputWithoutMessage", CrewPrompts::presenceText(CrewPresence::needsInput()),
                 "needs a person's input"}),
    byName);

RosterLine line(std::string name, CrewRole role) {
    RosterLine row;
    row.name = std::move(name);
    row.role = role;
    row.agentName = "Claude Code";
    row.presence = CrewPresence::idle();
    return row;
}

RosterLine fullWorker() {
    RosterLine row = line("Luca", CrewRole::worker);
    row.agentName = "Codex";
    row.presence = CrewPresence::working();
    row.directory = "/repo/.worktree/luca";
    row.branch = "kelvra/luca";
    row.hasOwnWorktree = true;
    row.task = "Fix the login form";
    row.assignedBy = "Maya";
    return row;
}

RosterLine sharedWorker() {
    RosterLine row = line("Zoe", CrewRole::worker);
    row.directory = "/repo";
    row.branch = "main";
    row.task = "Write docs";
    return row;
}

RosterLine branchWithoutDirectory() {
    RosterLine row = line("Ezra", CrewRole::worker);
    row.branch = "main";
    row.task = "";
    return row;
}

RosterLine callerOrchestrator() {
    RosterLine row = line("Maya", CrewRole::orchestrator);
    row.isCaller = true;
    row.directory = "/repo";
    row.branch = "";
    return row;
}

INSTANTIATE_TEST_SUITE_P(
    Roster, CrewPromptsTest,
    ::testing::Values(
        TextCase{"Empty", CrewPrompts::roster("Shop", {}), "No agents in the workspace \"Shop\" yet."},
        TextCase{"OneAgent", CrewPrompts::roster("Shop", {line("Maya", CrewRole::orchestrator)}),
                 "Workspace \"Shop\": 1 agent\n★ Maya · orchestrator · Claude Code · idle"},
        TextCase{"EveryPart",
                 CrewPrompts::roster("Shop", {callerOrchestrator(), fullWorker(), sharedWorker(), branchWithoutDirectory()}),
                 "Workspace \"Shop\": 4 agents\n"
                 "★ Maya (you) · orchestrator · Claude Code · idle · /repo\n"
                 "• Luca · worker · Codex · working · worktree /repo/.worktree/luca [kelvra/luca] · task (from Maya): "
                 "Fix the login form\n"
                 "• Zoe · worker · Claude Code · idle · /repo [main] · task: Write docs\n"
                 "• Ezra · worker · Claude Code · idle"}),
    byName);

INSTANTIATE_TEST_SUITE_P(
    WaitingMailHint, CrewPromptsTest,
    ::testing::Values(
        TextCase{"One", CrewPrompts::waitingMailHint(1),
                 "1 message waits for you. read_messages hands it over when the person asks you for updates."},
        TextCase{"Several", CrewPrompts::waitingMailHint(3),
                 "3 messages wait for you. read_messages hands them over when the person asks you for updates."}),
    byName);

CrewMail mail(std::string text) {
    CrewMail message;
    message.text = std::move(text);
    return message;
}

INSTANTIATE_TEST_SUITE_P(
    Inbox, CrewPromptsTest,
    ::testing::Values(
        TextCase{"Empty", CrewPrompts::inbox({}), "No messages are waiting for you."},
        TextCase{"One", CrewPrompts::inbox({mail("[Kelvra crew] Message from Ada:\nhi")}),
                 "1 message was waiting for you:\n\n[Kelvra crew] Message from Ada:\nhi"},
        TextCase{"ThreeOldestFirst", CrewPrompts::inbox({mail("first"), mail("second"), mail("third")}),
                 "3 messages were waiting for you, oldest first:\n\nfirst\n\nsecond\n\nthird"}),
    byName);

INSTANTIATE_TEST_SUITE_P(
    Refusals, CrewPromptsTest,
    ::testing::Values(
        TextCase{"UnknownAmongOthers", CrewPrompts::unknownAgent("Zed", {"Ada", "Bo", "Cy"}),
                 "No agent called \"Zed\" here. Agents in this workspace: Ada, Bo, Cy."},
        TextCase{"UnknownAlone", CrewPrompts::unknownAgent("Zed", {}),
                 "No agent called \"Zed\": you are the only agent in this workspace."},
        TextCase{"Ambiguous", CrewPrompts::ambiguousAgent("ma", {"Maya", "Mateo"}),
                 "\"ma\" fits several agents: Maya, Mateo. Use the full name."},
        TextCase{"InboxFull", CrewPrompts::inboxFull("Luca"),
                 "Luca already has 30 messages waiting that nobody has read. A person has to hand them over first; "
                 "tell them instead of sending more."},
        TextCase{"OrchestratorOnlyNamed", CrewPrompts::orchestratorOnly("start new agents", "Maya"),
                 "Only Maya, the orchestrator, can start new agents. Ask with send_message (to: \"orchestrator\")."},
        TextCase{"OrchestratorOnlyUnnamed", CrewPrompts::orchestratorOnly("dismiss another agent", std::nullopt),
                 "Only the orchestrator can dismiss another agent. Ask with send_message (to: \"orchestrator\")."}),
    byName);

const std::string kQueuedOne = "it is starting up, waiting for a person's input, or a person is writing in its "
                               "prompt. It gets the message as soon as that is over.";
const std::string kHeldOne = "in this workspace the person decides when messages are handed over, so it waits on "
                             "that agent's pane until then. Don't wait for an answer. If it is urgent, tell the person.";

INSTANTIATE_TEST_SUITE_P(
    SendResult, CrewPromptsTest,
    ::testing::Values(
        TextCase{"Nothing", CrewPrompts::sendResult({}, {}, {}), ""},
        TextCase{"DeliveredOne", CrewPrompts::sendResult({"Ada"}, {}, {}), "Delivered to Ada."},
        TextCase{"DeliveredTwoAndHeldOne", CrewPrompts::sendResult({"Ada", "Bo"}, {}, {"Cy"}),
                 "Delivered to Ada and Bo. Held for Cy: " + kHeldOne},
        TextCase{"QueuedOne", CrewPrompts::sendResult({}, {"Bo"}, {}), "Queued for Bo: " + kQueuedOne},
        TextCase{"QueuedThree", CrewPrompts::sendResult({}, {"Ada", "Bo", "Cy"}, {}),
                 "Queued for Ada, Bo and Cy: they are starting up, waiting for a person's input, or a person is "
                 "writing in their prompt. They get the message as soon as that is over."},
        TextCase{"HeldTwo", CrewPrompts::sendResult({}, {}, {"Ada", "Bo"}),
                 "Held for Ada and Bo: in this workspace the person decides when messages are handed over, so it "
                 "waits on their panes until then. Don't wait for an answer. If it is urgent, tell the person."},
        TextCase{"AllThreeInOrder", CrewPrompts::sendResult({"Ada"}, {"Bo"}, {"Cy"}),
                 "Delivered to Ada. Queued for Bo: " + kQueuedOne + " Held for Cy: " + kHeldOne}),
    byName);

INSTANTIATE_TEST_SUITE_P(
    Listed, CrewPromptsTest,
    ::testing::Values(TextCase{"None", CrewPrompts::listed({}), ""},
                      TextCase{"One", CrewPrompts::listed({"Ada"}), "Ada"},
                      TextCase{"Two", CrewPrompts::listed({"Ada", "Bo"}), "Ada and Bo"},
                      TextCase{"Four", CrewPrompts::listed({"Ada", "Bo", "Cy", "Di"}), "Ada, Bo, Cy and Di"}),
    byName);

INSTANTIATE_TEST_SUITE_P(
    Screen, CrewPromptsTest,
    ::testing::Values(TextCase{"Output", CrewPrompts::screen("Luca", CrewPresence::working(), "$ make\nok"),
                               "Luca — working. Its terminal shows:\n\n$ make\nok"},
                      TextCase{"NeedsInput", CrewPrompts::screen("Luca", CrewPresence::needsInput("Allow?"), ""),
                               "Luca — needs a person's input: Allow?. Its terminal shows:\n\n"}),
    byName);

INSTANTIATE_TEST_SUITE_P(
    Notices, CrewPromptsTest,
    ::testing::Values(
        TextCase{"Promoted",
                 CrewPrompts::promoted("Luca", "the previous orchestrator's pane was closed", "Workspace \"Shop\": 1 agent"),
                 "[Kelvra crew] You are now the orchestrator of this workspace, Luca: the previous orchestrator's pane "
                 "was closed. You have the overview of every agent here. list_agents shows them, spawn_agent starts "
                 "workers in their own worktrees, send_message and read_agent reach any of them.\n\n"
                 "Workspace \"Shop\": 1 agent"},
        TextCase{"Demoted", CrewPrompts::demoted("Maya", "Luca"),
                 "[Kelvra crew] Luca is now the orchestrator of this workspace. You, Maya, continue as a worker: "
                 "report to Luca."},
        TextCase{"UnreportedFinish", CrewPrompts::unreportedFinish("Luca"),
                 "[Kelvra crew] Luca finished its turn and is idle, without sending you a message. read_agent "
                 "\"Luca\" shows its result."}),
    byName);

const CrewWorktree kWorktree{"/repo", "/repo/.worktree/luca", "kelvra/luca", "0123456789abcdef0123"};

const std::string kWorkerTail =
    "\n- Tasks arrive as messages marked [Kelvra crew]. When you finish one, or cannot go on, report to whoever "
    "gave it to you with send_message: what you did, the branch and commits, and anything they must decide.\n"
    "- list_agents shows the other agents; read_agent shows an agent's screen; send_message reaches any of them by "
    "name (\"orchestrator\" works too).\n"
    "- Don't send messages only to thank or acknowledge.";
const std::string kWorkerDeliveryNote =
    "\n- Messages are not typed into anyone's session on their own here: the person running this workspace decides "
    "when each one is handed over. When the person asks you to check your messages, call read_messages. After you "
    "send one, go on with your work: don't wait for an answer.";
const std::string kGeneral =
    "You are an agent in the Kelvra workspace \"Shop\", where several agents work side by side. Call whoami for your "
    "name and role, list_agents to see the others, send_message to talk to them, read_agent to look at another "
    "agent's screen.";

std::string orchestratorInstructions(const std::string& deliveryLine) {
    return "You are Maya, the ORCHESTRATOR of the Kelvra workspace \"Shop\": the first agent here and the one with "
           "the overview of every other agent in it.\n\n"
           "- list_agents shows every agent in the workspace: its name, what it is doing, its worktree and branch, and "
           "its task.\n"
           "- spawn_agent starts a new worker in its own pane and its own git worktree (a new branch forked from your "
           "current commit) and hands it a task. Workers start with no knowledge of your conversation: give each a "
           "complete, self-contained task.\n"
           "- send_message talks to any agent by name; read_agent shows an agent's screen without interrupting it; "
           "interrupt_agent stops a worker; dismiss_agent closes one that is done.\n"
           "- " + deliveryLine + "\n"
           "- Every worker commits on its own branch. You integrate: review a branch and merge it from your checkout "
           "with git.\n\n"
           "The person talks to you. Split work across workers when it helps, keep the overview, and tell them "
           "plainly what each agent did. Don't message agents just to acknowledge.";
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, CrewPromptsTest,
    ::testing::Values(
        TextCase{"NoName", CrewPrompts::instructions(std::nullopt, CrewRole::worker, "Shop", "Maya", kWorktree, true),
                 kGeneral},
        TextCase{"NameWithoutRole", CrewPrompts::instructions("Luca", std::nullopt, "Shop", "Maya", std::nullopt, true),
                 kGeneral},
        TextCase{"WorkerInWorktree",
                 CrewPrompts::instructions("Luca", CrewRole::worker, "Shop", "Maya", kWorktree, true),
                 "You are Luca, a worker agent in the Kelvra workspace \"Shop\". Maya is the orchestrator of this "
                 "workspace.\n\n- You work in your own git worktree, /repo/.worktree/luca, on branch kelvra/luca. Stay "
                 "in it and commit your work there; other agents have their own." +
                     kWorkerTail},
        TextCase{"WorkerWithoutOrchestratorSharingTheCheckout",
                 CrewPrompts::instructions("Luca", CrewRole::worker, "Shop", std::nullopt, std::nullopt, false),
                 "You are Luca, a worker agent in the Kelvra workspace \"Shop\". This workspace has no orchestrator "
                 "right now.\n\n- You share your working directory with other agents: keep your changes focused, and "
                 "say which files you touch." +
                     kWorkerTail + kWorkerDeliveryNote},
        TextCase{"OrchestratorAutomaticDelivery",
                 CrewPrompts::instructions("Maya", CrewRole::orchestrator, "Shop", "Someone", kWorktree, true),
                 orchestratorInstructions("Workers report back to you with a message when they finish, and Kelvra "
                                          "tells you when a worker stops without reporting. You don't have to poll.")},
        TextCase{"OrchestratorHeldDelivery",
                 CrewPrompts::instructions("Maya", CrewRole::orchestrator, "Shop", std::nullopt, std::nullopt, false),
                 orchestratorInstructions(
                     "Messages are not typed into anyone's session on their own here: the person running this "
                     "workspace decides when each one is handed over. What the others send you waits until the person "
                     "hands it to you or asks you for updates. Then call read_messages, and read_agent for an agent's "
                     "screen. Never wait or poll for a reply.")}),
    byName);

const std::string kBriefHead = "[Kelvra crew] You are Luca, a worker agent in the workspace \"Shop\". Maya, the "
                               "orchestrator, gave you this task:\n\nFix the login form\n\nHow you work here:\n- ";
const std::string kBriefReport = "\n- When you are done, or cannot go on, report to Maya with the send_message tool of "
                                 "the kelvra-crew MCP server (to: \"Maya\"): what you did, the commits, and anything "
                                 "Maya must decide.";
const std::string kBriefTail = "\n- list_agents shows everyone in this workspace; read_agent shows another agent's "
                               "screen.\n- No kelvra-crew tools in this session? Run \"$KELVRA_CREW_CLI\" help in your "
                               "shell.";

INSTANTIATE_TEST_SUITE_P(
    Brief, CrewPromptsTest,
    ::testing::Values(
        TextCase{"WorktreeAutomaticDelivery",
                 CrewPrompts::brief("Luca", "Maya", "Shop", "Fix the login form", kWorktree, true),
                 kBriefHead +
                     "You have your own git worktree: /repo/.worktree/luca, on branch kelvra/luca (forked from "
                     "01234567). Stay in it and commit your work on that branch. Other agents work in their own "
                     "worktrees." +
                     kBriefReport + kBriefTail},
        TextCase{"SharedCheckoutHeldDelivery",
                 CrewPrompts::brief("Luca", "Maya", "Shop", "Fix the login form", std::nullopt, false),
                 kBriefHead +
                     "You share this working directory with other agents: keep your changes focused and say which "
                     "files you touched." +
                     kBriefReport +
                     " The person running this workspace decides when your report reaches Maya, so don't wait for an "
                     "answer." +
                     kBriefTail}),
    byName);

} // namespace
} // namespace kelvra
