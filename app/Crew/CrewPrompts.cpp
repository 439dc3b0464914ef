#include "Crew/CrewPrompts.h"
#include "core/TextTrim.h"

#include <initializer_list>
#include <utility>

#include "core/Utf8.h"
#include "memory-kit/MemoryText.h"

namespace kelvra {

namespace MemoryText = memory::MemoryText;

namespace {

constexpr std::size_t kPresenceMessageCharacters = 120;
constexpr std::size_t kShortCommitLength = 8;

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += separator;
        text += names[i];
    }
    return text;
}

std::string quoted(std::string_view text) {
    return concat({"\"", text, "\""});
}

// The sentence for one group of recipients, in its singular or plural wording.
std::string_view sendGroup(const std::vector<std::string>& names, std::string_view one, std::string_view several) {
    return names.size() == 1 ? one : several;
}

} // namespace

std::string CrewPrompts::sanitized(std::string_view text) {
    const std::string valid = toValidUtf8(text);
    std::string result;
    result.reserve(valid.size());
    bool afterCarriageReturn = false;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        const bool wasAfterCarriageReturn = std::exchange(afterCarriageReturn, false);
        if (byte == '\t') {
            result.push_back('\t');
        } else if (byte == '\r') {
            result.push_back('\n');
            afterCarriageReturn = true;
        } else if (byte == '\n') {
            if (!wasAfterCarriageReturn)
                result.push_back('\n');
        } else if (byte < 0x20 || byte == 0x7F) {
            // other C0 controls and DEL
        } else if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            ++i; // a C1 control (U+0080 to U+009F)
        } else if (byte == 0xE2 && valid.compare(i, 3, "\xE2\x80\xA8") == 0) {
            result.push_back('\n');
            i += 2;
        } else if (byte == 0xE2 && valid.compare(i, 3, "\xE2\x80\xA9") == 0) {
            result.push_back('\n');
            i += 2;
        } else {
            result.push_back(char(byte));
        }
    }
    return result;
}

std::string CrewPrompts::listed(const std::vector<std::string>& names) {
    if (names.size() < 2)
        return joined(names, "");
    const std::vector<std::string> allButLast(names.begin(), names.end() - 1);
    return concat({joined(allButLast, ", "), " and ", names.back()});
}

std::string CrewPrompts::instructions(const std::optional<std::string>& name, std::optional<CrewRole> role,
                                      std::string_view workspace, const std::optional<std::string>& orchestratorName,
                                      const std::optional<CrewWorktree>& worktree, bool autoDelivery) {
    if (!name || !role)
        return concat({"You are an agent in the Kelvra workspace ", quoted(workspace),
                       ", where several agents work side by side. Call whoami for your name and role, list_agents to "
                       "see the others, send_message to talk to them, read_agent to look at another agent's screen."});
    if (*role == CrewRole::orchestrator) {
        const std::string_view delivery =
            autoDelivery ? "Workers report back to you with a message when they finish, and Kelvra tells you when a "
                           "worker stops without reporting. You don't have to poll."
                         : "Messages are not typed into anyone's session on their own here: the person running this "
                           "workspace decides when each one is handed over. What the others send you waits until the "
                           "person hands it to you or asks you for updates. Then call read_messages, and read_agent for "
                           "an agent's screen. Never wait or poll for a reply.";
        return concat(
            {"You are ", *name, ", the ORCHESTRATOR of the Kelvra workspace ", quoted(workspace),
             ": the first agent here and the one with the overview of every other agent in it.\n\n"
             "- list_agents shows every agent in the workspace: its name, what it is doing, its worktree and branch, "
             "and its task.\n"
             "- spawn_agent starts a new worker in its own pane and its own git worktree (a new branch forked from "
             "your current commit) and hands it a task. Workers start with no knowledge of your conversation: give "
             "each a complete, self-contained task.\n"
             "- send_message talks to any agent by name; read_agent shows an agent's screen without interrupting it; "
             "interrupt_agent stops a worker; dismiss_agent closes one that is done.\n"
             "- ",
             delivery,
             "\n- Every worker commits on its own branch. You integrate: review a branch and merge it from your "
             "checkout with git.\n\n"
             "The person talks to you. Split work across workers when it helps, keep the overview, and tell them "
             "plainly what each agent did. Don't message agents just to acknowledge."});
    }
    const std::string orchestratorLine =
        orchestratorName ? concat({*orchestratorName, " is the orchestrator of this workspace"})
                         : std::string("This workspace has no orchestrator right now");
    const std::string worktreeLine =
        worktree ? concat({"You work in your own git worktree, ", worktree->path, ", on branch ", worktree->branch,
                           ". Stay in it and commit your work there; other agents have their own."})
                 : std::string("You share your working directory with other agents: keep your changes focused, and "
                               "say which files you touch.");
    const std::string_view deliveryNote =
        autoDelivery ? ""
                     : "\n- Messages are not typed into anyone's session on their own here: the person running this "
                       "workspace decides when each one is handed over. When the person asks you to check your "
                       "messages, call read_messages. After you send one, go on with your work: don't wait for an "
                       "answer.";
    return concat({"You are ", *name, ", a worker agent in the Kelvra workspace ", quoted(workspace), ". ",
                   orchestratorLine, ".\n\n- ", worktreeLine,
                   "\n- Tasks arrive as messages marked [Kelvra crew]. When you finish one, or cannot go on, report to "
                   "whoever gave it to you with send_message: what you did, the branch and commits, and anything they "
                   "must decide.\n"
                   "- list_agents shows the other agents; read_agent shows an agent's screen; send_message reaches any "
                   "of them by name (\"orchestrator\" works too).\n"
                   "- Don't send messages only to thank or acknowledge.",
                   deliveryNote});
}

std::string CrewPrompts::presenceText(const CrewPresence& presence) {
    switch (presence.kind()) {
    case CrewPresence::Kind::working:
        return "working";
    case CrewPresence::Kind::idle:
        return "idle";
    case CrewPresence::Kind::launching:
        return "starting";
    case CrewPresence::Kind::offline:
        return "offline (its agent is not running)";
    case CrewPresence::Kind::needsInput: {
        const std::string full = presence.message().value_or(std::string());
        const std::string_view message = TextTrim::whitespaceAndNewlines(full);
        if (message.empty())
            return "needs a person's input";
        return concat({"needs a person's input: ", MemoryText::prefixCharacters(message, kPresenceMessageCharacters)});
    }
    }
    return {};
}

std::string CrewPrompts::roster(std::string_view workspace, const std::vector<RosterLine>& lines) {
    if (lines.empty())
        return concat({"No agents in the workspace ", quoted(workspace), " yet."});
    std::string text = concat({"Workspace ", quoted(workspace), ": ", std::to_string(lines.size()),
                               lines.size() == 1 ? " agent" : " agents"});
    for (const RosterLine& line : lines) {
        std::vector<std::string> parts;
        parts.push_back(concat({line.role == CrewRole::orchestrator ? "★ " : "• ", line.name,
                                line.isCaller ? " (you)" : ""}));
        parts.emplace_back(rawValue(line.role));
        parts.push_back(line.agentName);
        parts.push_back(presenceText(line.presence));
        if (line.directory) {
            std::string place = line.hasOwnWorktree ? concat({"worktree ", *line.directory}) : *line.directory;
            if (line.branch && !line.branch->empty())
                place += concat({" [", *line.branch, "]"});
            parts.push_back(std::move(place));
        }
        if (line.task && !line.task->empty())
            parts.push_back(line.assignedBy ? concat({"task (from ", *line.assignedBy, "): ", *line.task})
                                            : concat({"task: ", *line.task}));
        text += concat({"\n", joined(parts, " · ")});
    }
    return text;
}

std::string CrewPrompts::waitingMailHint(std::size_t count) {
    if (count == 1)
        return "1 message waits for you. read_messages hands it over when the person asks you for updates.";
    return concat({std::to_string(count),
                   " messages wait for you. read_messages hands them over when the person asks you for updates."});
}

std::string CrewPrompts::inbox(const std::vector<CrewMail>& mails) {
    if (mails.empty())
        return "No messages are waiting for you.";
    std::string text = mails.size() == 1
                           ? std::string("1 message was waiting for you:")
                           : concat({std::to_string(mails.size()), " messages were waiting for you, oldest first:"});
    for (const CrewMail& mail : mails)
        text += concat({"\n\n", mail.text});
    return text;
}

std::string CrewPrompts::unknownAgent(std::string_view name, const std::vector<std::string>& names) {
    if (names.empty())
        return concat({"No agent called ", quoted(name), ": you are the only agent in this workspace."});
    return concat({"No agent called ", quoted(name), " here. Agents in this workspace: ", joined(names, ", "), "."});
}

std::string CrewPrompts::ambiguousAgent(std::string_view name, const std::vector<std::string>& matches) {
    return concat({quoted(name), " fits several agents: ", joined(matches, ", "), ". Use the full name."});
}

std::string CrewPrompts::inboxFull(std::string_view recipient) {
    return concat({recipient, " already has 30 messages waiting that nobody has read. A person has to hand them over "
                              "first; tell them instead of sending more."});
}

std::string CrewPrompts::sendResult(const std::vector<std::string>& delivered, const std::vector<std::string>& queued,
                                    const std::vector<std::string>& held) {
    std::vector<std::string> groups;
    if (!delivered.empty())
        groups.push_back(concat({"Delivered to ", listed(delivered), "."}));
    if (!queued.empty())
        groups.push_back(concat(
            {"Queued for ", listed(queued),
             sendGroup(queued,
                       ": it is starting up, waiting for a person's input, or a person is writing in its prompt. It "
                       "gets the message as soon as that is over.",
                       ": they are starting up, waiting for a person's input, or a person is writing in their prompt. "
                       "They get the message as soon as that is over.")}));
    if (!held.empty())
        groups.push_back(concat(
            {"Held for ", listed(held),
             sendGroup(held,
                       ": in this workspace the person decides when messages are handed over, so it waits on that "
                       "agent's pane until then. Don't wait for an answer. If it is urgent, tell the person.",
                       ": in this workspace the person decides when messages are handed over, so it waits on their "
                       "panes until then. Don't wait for an answer. If it is urgent, tell the person.")}));
    return joined(groups, " ");
}

std::string CrewPrompts::screen(std::string_view name, const CrewPresence& presence, std::string_view output) {
    return concat({name, " — ", presenceText(presence), ". Its terminal shows:\n\n", output});
}

std::string CrewPrompts::orchestratorOnly(std::string_view action, const std::optional<std::string>& orchestratorName) {
    const std::string who = orchestratorName ? concat({*orchestratorName, ", the orchestrator,"})
                                             : std::string("the orchestrator");
    return concat({"Only ", who, " can ", action, ". Ask with send_message (to: \"orchestrator\")."});
}

std::string CrewPrompts::promoted(std::string_view name, std::string_view reason, std::string_view rosterText) {
    return concat({kMarker, " You are now the orchestrator of this workspace, ", name, ": ", reason,
                   ". You have the overview of every agent here. list_agents shows them, spawn_agent starts workers "
                   "in their own worktrees, send_message and read_agent reach any of them.\n\n",
                   rosterText});
}

std::string CrewPrompts::demoted(std::string_view name, std::string_view newOrchestrator) {
    return concat({kMarker, " ", newOrchestrator, " is now the orchestrator of this workspace. You, ", name,
                   ", continue as a worker: report to ", newOrchestrator, "."});
}

std::string CrewPrompts::unreportedFinish(std::string_view workerName) {
    return concat({kMarker, " ", workerName, " finished its turn and is idle, without sending you a message. read_agent ",
                   quoted(workerName), " shows its result."});
}

std::string CrewPrompts::brief(std::string_view workerName, std::string_view orchestratorName,
                               std::string_view workspace, std::string_view task,
                               const std::optional<CrewWorktree>& worktree, bool autoDelivery) {
    const std::string worktreeLine =
        worktree ? concat({"You have your own git worktree: ", worktree->path, ", on branch ", worktree->branch,
                           " (forked from ", std::string_view(worktree->baseCommit).substr(0, kShortCommitLength),
                           "). Stay in it and commit your work on that branch. Other agents work in their own "
                           "worktrees."})
                 : std::string("You share this working directory with other agents: keep your changes focused and "
                               "say which files you touched.");
    const std::string reportNote =
        autoDelivery ? std::string()
                     : concat({" The person running this workspace decides when your report reaches ",
                               orchestratorName, ", so don't wait for an answer."});
    return concat({kMarker, " You are ", workerName, ", a worker agent in the workspace ", quoted(workspace), ". ",
                   orchestratorName, ", the orchestrator, gave you this task:\n\n", task,
                   "\n\nHow you work here:\n- ", worktreeLine, "\n- When you are done, or cannot go on, report to ",
                   orchestratorName, " with the send_message tool of the kelvra-crew MCP server (to: ",
                   quoted(orchestratorName), "): what you did, the commits, and anything ", orchestratorName,
                   " must decide.", reportNote,
                   "\n- list_agents shows everyone in this workspace; read_agent shows another agent's screen.\n"
                   "- No kelvra-crew tools in this session? Run \"$KELVRA_CREW_CLI\" help in your shell."});
}

} // namespace kelvra
