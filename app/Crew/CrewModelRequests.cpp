#include "Crew/CrewModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>

#include "Agents/AgentInstallScanner.h"
#include "Agents/CLIAgentSessionTracker.h"
#include "Crew/CrewAddressing.h"
#include "Crew/CrewNaming.h"
#include "Crew/CrewPolicy.h"
#include "Crew/CrewRole.h"
#include "Terminal/TerminalSession.h"
#include "crew-kit/CrewOp.h"
#include "core/TextTrim.h"
#include "crew-kit/CrewProcessTree.h"

namespace kelvra {

namespace {

constexpr const char* kNotInside = "This shell is not inside a Kelvra workspace with a crew (orchestration is off for it).";
constexpr std::size_t kLineageLimit = 64;
constexpr std::size_t kMaxTaskCharacters = 12000;
constexpr std::size_t kMaxMembers = 12;
constexpr std::size_t kMaxScreenCharacters = 10000;

bool isBlankName(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

std::string trimmedText(const std::string& text) {
    return std::string(TextTrim::whitespaceAndNewlines(text));
}

std::optional<std::string> argument(const crew::CrewArgs& args, const std::string& key) {
    const auto found = args.find(key);
    return found == args.end() ? std::nullopt : std::optional(found->second);
}

// Code points, not bytes: the limits the agent reads are in characters.
std::size_t characterCount(std::string_view text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string lastCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t index = text.size(); index > 0; --index) {
        if ((static_cast<unsigned char>(text[index - 1]) & 0xC0) != 0x80 && ++seen == count)
            return text.substr(index - 1);
    }
    return text;
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A decimal count with an optional sign; anything else reads as the default.
int lineCount(const std::optional<std::string>& text) {
    constexpr int fallback = 80;
    if (!text || text->empty())
        return fallback;
    std::string_view digits = *text;
    const bool negative = digits.front() == '-';
    if (digits.front() == '+' || digits.front() == '-')
        digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size())
        return fallback;
    if (error == std::errc::result_out_of_range)
        value = negative ? 0 : 400;
    else if (negative)
        value = -value;
    return int(std::clamp(value, 10LL, 400LL));
}

crew::CrewResponse refused(const CrewModel::Refusal& refusal) {
    return refusal.response;
}

} // namespace

QCoro::Task<crew::CrewResponse> CrewModel::handle(crew::CrewRequest request, Peer peer) {
    // The listener's handler already runs this on the main thread.
    const auto op = crew::CrewOps::fromRawValue(request.op);
    if (!op)
        co_return crew::CrewResponse::failure("This Kelvra doesn't know the operation \"" + request.op +
                                              "\". Update the app or the helper.");
    const auto caller = resolveCaller(peer.processID, request.pane, request.token);
    if (*op == crew::CrewOp::hello)
        co_return hello(caller);
    if (!caller)
        co_return crew::CrewResponse::failure(kNotInside);
    co_return co_await perform(*op, std::move(request.args), *caller);
}

std::optional<CrewModel::Caller> CrewModel::resolveCaller(std::optional<std::int32_t> processID,
                                                          const std::optional<std::string>& paneHint,
                                                          const std::optional<std::string>& token) const {
    const auto app = this->app();
    if (!app || !app->crewEnabled())
        return std::nullopt;
    std::optional<Uuid> pane;
    if (processID) {
        std::unordered_map<std::int32_t, Uuid> shells;
        for (const Uuid& candidate : app->terminalPanes()) {
            if (const auto shell = app->shellProcessID(candidate); shell && *shell >= 1)
                shells.emplace(*shell, candidate);
        }
        // Stops at the first pane shell: the ancestors above it would not change the answer.
        const auto shell = crew::CrewProcessTree::firstInLineage(
            *processID, kLineageLimit, [&](std::int32_t ancestor) { return shells.contains(ancestor); });
        if (shell)
            pane = shells.at(*shell);
    }
    if (!pane && paneHint) {
        const auto hinted = Uuid::parse(*paneHint);
        if (hinted && app->terminalSession(*hinted) && isToken(token, *hinted))
            pane = hinted;
    }
    if (!pane)
        return std::nullopt;
    const auto workspace = app->workspaceContaining(*pane);
    if (!workspace || !isEligible(*workspace))
        return std::nullopt;
    return Caller{*pane, workspace->id, member(*pane)};
}

crew::CrewResponse CrewModel::hello(const std::optional<Caller>& caller) const {
    if (!caller) {
        crew::CrewResponse response = crew::CrewResponse::success(kNotInside);
        response.recognized = false;
        return response;
    }
    const auto app = this->app();
    const std::string title = workspaceTitle(caller->workspaceID);
    const auto leader = orchestrator(caller->workspaceID);
    const std::optional<CrewMember>& member = caller->member;
    crew::CrewResponse response = crew::CrewResponse::success(
        member ? member->name + " (" + std::string(rawValue(member->role)) + ") in \"" + title + "\""
               : "A shell in \"" + title + "\"");
    response.recognized = true;
    if (member) {
        response.name = member->name;
        response.role = std::string(rawValue(member->role));
    }
    response.instructions = CrewPrompts::instructions(
        member ? std::optional(member->name) : std::nullopt, member ? std::optional(member->role) : std::nullopt, title,
        leader ? std::optional(leader->name) : std::nullopt, member ? member->worktree : std::nullopt,
        app && app->crewAutoDelivery());
    return response;
}

QCoro::Task<crew::CrewResponse> CrewModel::perform(crew::CrewOp op, crew::CrewArgs args, Caller caller) {
    switch (op) {
    case crew::CrewOp::hello:
        co_return hello(caller);
    case crew::CrewOp::whoami:
        co_return whoami(caller);
    case crew::CrewOp::list:
        co_return list(caller);
    case crew::CrewOp::send: {
        const auto to = argument(args, "to");
        const auto message = argument(args, "message");
        if (!to || !message)
            co_return crew::CrewResponse::failure("send_message needs \"to\" and \"message\".");
        co_return send(caller.member ? std::optional(caller.member->paneID) : std::nullopt, caller.workspaceID, *to,
                       *message);
    }
    case crew::CrewOp::read:
        co_return read(args, caller);
    case crew::CrewOp::inbox:
        if (!caller.member)
            co_return crew::CrewResponse::failure("No agent runs in this pane, so no messages wait here.");
        co_return crew::CrewResponse::success(CrewPrompts::inbox(collectMail(caller.paneID)));
    case crew::CrewOp::spawn:
        co_return co_await spawn(std::move(args), std::move(caller));
    case crew::CrewOp::interrupt:
        co_return interrupt(args, caller);
    case crew::CrewOp::dismiss:
        co_return dismiss(args, caller);
    }
    co_return crew::CrewResponse::failure(kNotInside);
}

crew::CrewResponse CrewModel::whoami(const Caller& caller) const {
    const std::string title = workspaceTitle(caller.workspaceID);
    const std::vector<CrewMember> roster = members(caller.workspaceID);
    if (!caller.member) {
        return crew::CrewResponse::success("This shell is in the Kelvra workspace \"" + title + "\", " +
                                           "but no agent runs in its pane, so it has no name or role. " +
                                           std::to_string(roster.size()) + " agent" + (roster.size() == 1 ? "" : "s") +
                                           " here; list shows them.");
    }
    const CrewMember& self = *caller.member;
    const auto app = this->app();
    TerminalSession* session = app ? app->terminalSession(caller.paneID) : nullptr;
    std::vector<std::string> lines;
    lines.push_back("You are " + self.name + ", " + (self.role == CrewRole::worker ? "a worker" : "the orchestrator") +
                    " in the Kelvra workspace \"" + title + "\" (" +
                    std::string(self.agent ? self.agent->displayName() : "CLI Agent") + ").");
    std::string directory = session ? session->hostWorkingDirectory() : self.worktree ? self.worktree->path : "";
    lines.push_back("Working directory: " + directory);
    if (self.worktree) {
        lines.push_back("Your worktree: " + self.worktree->path + " on branch " + self.worktree->branch + ", " +
                        "forked from " + self.worktree->baseCommit.substr(0, 8) +
                        ". Primary checkout: " + self.worktree->repoRoot);
    } else if (session && session->gitBranch() && !session->gitBranch()->empty()) {
        lines.push_back("Branch: " + *session->gitBranch());
    }
    if (self.role == CrewRole::worker) {
        const auto leader = std::find_if(roster.begin(), roster.end(),
                                         [](const CrewMember& member) { return member.role == CrewRole::orchestrator; });
        lines.push_back(leader != roster.end() ? "Orchestrator: " + leader->name
                                               : "This workspace has no orchestrator right now.");
    }
    lines.push_back(roster.size() == 1 ? "You are the only agent here."
                                       : std::to_string(roster.size()) +
                                             " agents in this workspace. list_agents shows them.");
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return crew::CrewResponse::success(text);
}

crew::CrewResponse CrewModel::list(const Caller& caller) const {
    std::string text =
        CrewPrompts::roster(workspaceTitle(caller.workspaceID), rosterLines(caller.workspaceID, caller.paneID));
    if (caller.member) {
        if (const auto waiting = waitingMail(caller.paneID); !waiting.empty())
            text += "\n\n" + CrewPrompts::waitingMailHint(waiting.size());
    }
    return crew::CrewResponse::success(text);
}

crew::CrewResponse CrewModel::read(const crew::CrewArgs& args, const Caller& caller) const {
    const auto found = target(argument(args, "name"), caller, true);
    if (const auto* refusal = std::get_if<Refusal>(&found))
        return refused(*refusal);
    const CrewMember& member = std::get<CrewMember>(found);
    const int lines = lineCount(argument(args, "lines"));
    const auto app = this->app();
    TerminalSession* session = app ? app->terminalSession(member.paneID) : nullptr;
    if (!session)
        return crew::CrewResponse::failure(member.name + "'s pane is gone.");
    auto output = session->fullScreenProgramText(lines);
    if (!output || output->empty())
        output = session->copyOutputText(lines);
    std::string screen = trimmedText(*output);
    screen = screen.empty() ? "(nothing on screen yet)" : lastCharacters(screen, kMaxScreenCharacters);
    return crew::CrewResponse::success(CrewPrompts::screen(member.name, presence(member.paneID), screen));
}

QCoro::Task<crew::CrewResponse> CrewModel::spawn(crew::CrewArgs args, Caller caller) {
    const auto leader = requireOrchestrator(caller, "start new agents");
    if (const auto* refusal = std::get_if<Refusal>(&leader))
        co_return refused(*refusal);
    const auto app = this->app();
    const auto workspaces = app ? app->workspaces() : std::vector<CrewHost::Workspace>{};
    if (std::none_of(workspaces.begin(), workspaces.end(),
                     [&](const CrewHost::Workspace& workspace) { return workspace.id == caller.workspaceID; }))
        co_return crew::CrewResponse::failure("The workspace is gone.");

    const std::vector<CLIAgent> installed = AgentInstallScanner::installedAgents();
    std::string installedList;
    for (const CLIAgent agent : installed)
        installedList += (installedList.empty() ? "" : ", ") + std::string(agent.commandPrefix());
    const auto requested = argument(args, "agent");
    const auto agent = requested ? CrewPolicy::agentMatching(*requested) : std::nullopt;
    if (!agent)
        co_return crew::CrewResponse::failure("Unknown agent \"" + requested.value_or("") +
                                              "\". Installed on this computer: " + installedList + ".");
    if (std::find(installed.begin(), installed.end(), *agent) == installed.end())
        co_return crew::CrewResponse::failure(std::string(agent->displayName()) + " (" +
                                              std::string(agent->commandPrefix()) +
                                              ") is not installed on this computer. Installed: " + installedList + ".");

    const std::string task = trimmedText(CrewPrompts::sanitized(argument(args, "task").value_or("")));
    if (task.empty())
        co_return crew::CrewResponse::failure("spawn_agent needs a task: the new agent starts with no context of yours.");
    if (const std::size_t count = characterCount(task); count > kMaxTaskCharacters)
        co_return crew::CrewResponse::failure("The task is " + std::to_string(count) +
                                              " characters; the limit is 12000. Put the details in a file and point "
                                              "the agent at it.");
    if (const std::size_t count = members(caller.workspaceID).size(); count >= kMaxMembers)
        co_return crew::CrewResponse::failure("This workspace already has " + std::to_string(count) +
                                              " agents, the most a workspace holds. Dismiss one that is done first.");

    std::optional<std::string> name;
    if (const auto asked = argument(args, "name"); asked && !isBlankName(*asked)) {
        name = CrewNaming::normalizedRequestedName(*asked);
        if (!name)
            co_return crew::CrewResponse::failure("\"" + *asked +
                                                  "\" can't be a name: use 2 to 16 letters, or leave it out.");
        const std::string key = lowerCased(*name);
        bool taken = std::any_of(m_members.begin(), m_members.end(),
                                 [&](const CrewMember& member) { return lowerCased(member.name) == key; });
        for (const std::string& paneName : app->paneNames())
            taken = taken || lowerCased(paneName) == key;
        if (taken)
            co_return crew::CrewResponse::failure("The name " + *name + " is taken. Pick another, or leave it out.");
    }

    // A worker runs without tool approvals exactly when its orchestrator does.
    const CrewMember orchestrator = std::get<CrewMember>(leader);
    const bool unattended =
        CrewPolicy::isUnattended(launchCommand(orchestrator.paneID), orchestrator.agent.value_or(CLIAgent::unknown));
    const std::string command = CrewPolicy::workerLaunchCommand(*agent, unattended);
    std::optional<std::string> sourceDirectory;
    if (TerminalSession* session = app->terminalSession(orchestrator.paneID))
        sourceDirectory = session->hostWorkingDirectory();

    CrewLaunchOptions options;
    options.placement = CrewPlacement::automatic;
    options.requestedName = name;
    options.assignment = CrewAssignment{orchestrator.paneID, task};
    const auto pane = app->openCrewWorkerPane(caller.workspaceID, orchestrator, command, sourceDirectory, options);
    if (!pane)
        co_return crew::CrewResponse::failure("Kelvra could not open a pane for the new agent.");

    // Other requests go on meanwhile: everything below is read again after the wait.
    const std::weak_ptr<int> alive = m_alive;
    co_await waitForPreparation(*pane, m_spawnWait);
    if (!alive.lock())
        co_return crew::CrewResponse::failure("The workspace is gone.");
    const auto worker = member(*pane);
    if (!worker)
        co_return crew::CrewResponse::failure("The new agent's pane was closed before it started.");

    std::string text = "Started " + worker->name + " (" + std::string(agent->displayName()) + ") as a worker.";
    if (worker->worktree) {
        text += " It has its own worktree, " + worker->worktree->path + ", on branch " + worker->worktree->branch +
                ", forked from your commit " + worker->worktree->baseCommit.substr(0, 8) + ".";
    } else if (isPreparingWorktree(*pane)) {
        text += " Its worktree is still being prepared; list_agents shows it once it is ready.";
    } else {
        text += " It shares your working directory (no worktree: this folder is not a git repository with a commit, "
                "or worktrees are switched off in Kelvra).";
    }
    text += " The task is handed over as soon as its session is up. " + worker->name;
    const auto appAfter = this->app();
    text += appAfter && appAfter->crewAutoDelivery()
                ? " reports back to you with a message, and Kelvra tells you if it stops without one."
                : " reports with a message, and the person decides when it is handed to you. Go on with your own "
                  "work: don't wait or poll for it.";
    if (!unattended)
        text += " It asks a person before running tools, like you do.";
    co_return crew::CrewResponse::success(text);
}

crew::CrewResponse CrewModel::interrupt(const crew::CrewArgs& args, const Caller& caller) {
    if (const auto leader = requireOrchestrator(caller, "interrupt another agent"); std::holds_alternative<Refusal>(leader))
        return refused(std::get<Refusal>(leader));
    const auto found = target(argument(args, "name"), caller, false);
    if (const auto* refusal = std::get_if<Refusal>(&found))
        return refused(*refusal);
    const CrewMember& member = std::get<CrewMember>(found);
    if (isPersonWriting(member.paneID))
        return crew::CrewResponse::failure("A person is writing in " + member.name +
                                           "'s prompt right now, and Escape would wipe their text. Leave it to them, "
                                           "or try again in a moment.");
    if (interrupt(member.paneID))
        return crew::CrewResponse::success("Interrupted " + member.name +
                                           ". It is waiting at its prompt; send_message tells it what to do next.");
    return crew::CrewResponse::failure(member.name + " is offline: there is nothing to interrupt.");
}

crew::CrewResponse CrewModel::dismiss(const crew::CrewArgs& args, const Caller& caller) {
    const auto leader = requireOrchestrator(caller, "dismiss another agent");
    if (const auto* refusal = std::get_if<Refusal>(&leader))
        return refused(*refusal);
    const auto found = target(argument(args, "name"), caller, false);
    if (const auto* refusal = std::get_if<Refusal>(&found))
        return refused(*refusal);
    const CrewMember member = std::get<CrewMember>(found);
    const auto app = this->app();
    if (!app)
        return crew::CrewResponse::failure("Kelvra is shutting down.");
    if (presence(member.paneID).kind() == CrewPresence::Kind::offline)
        return crew::CrewResponse::failure(member.name +
                                           " is offline: no agent runs in its pane, so there is nothing to dismiss.");
    const std::optional<CrewWorktree> worktree = member.worktree;
    app->closePane(member.paneID);
    ToastOptions options;
    options.kind = ToastKind::info;
    app->showToast(std::get<CrewMember>(leader).name + " dismissed " + member.name, std::move(options));
    std::string text = "Dismissed " + member.name + ": its pane is closed.";
    if (worktree)
        text += " Its branch " + worktree->branch + " and worktree " + worktree->path + " stay if they hold " +
                "changes or commits; an untouched worktree is removed.";
    return crew::CrewResponse::success(text);
}

std::variant<CrewMember, CrewModel::Refusal> CrewModel::target(const std::optional<std::string>& name,
                                                               const Caller& caller, bool allowSelf) const {
    const std::vector<CrewMember> roster = members(caller.workspaceID);
    std::vector<std::string> others;
    for (const CrewMember& member : roster) {
        if (member.paneID != caller.paneID)
            others.push_back(member.name);
    }
    const auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& each : names)
            text += (text.empty() ? "" : ", ") + each;
        return text;
    };
    if (!name || isBlankName(*name))
        return Refusal{crew::CrewResponse::failure("Name the agent. Agents here: " + joined(others) + ".")};
    std::vector<CrewAddressing::Entry> entries;
    for (const CrewMember& member : roster)
        entries.push_back({member.paneID, member.name, member.role});
    const auto resolution = CrewAddressing::resolve(*name, entries);
    switch (resolution.kind()) {
    case CrewAddressing::Resolution::Kind::member: {
        const auto found = std::find_if(roster.begin(), roster.end(),
                                        [&](const CrewMember& member) { return member.paneID == resolution.paneID(); });
        if (found == roster.end())
            break;
        if (found->paneID == caller.paneID && !allowSelf)
            return Refusal{crew::CrewResponse::failure("That is you. Pick another agent.")};
        return *found;
    }
    case CrewAddressing::Resolution::Kind::ambiguous:
        return Refusal{crew::CrewResponse::failure(CrewPrompts::ambiguousAgent(*name, resolution.names()))};
    case CrewAddressing::Resolution::Kind::everyone:
        return Refusal{crew::CrewResponse::failure("Name one agent; \"all\" only works for messages.")};
    case CrewAddressing::Resolution::Kind::unknown:
        break;
    }
    return Refusal{crew::CrewResponse::failure(CrewPrompts::unknownAgent(*name, others))};
}

std::variant<CrewMember, CrewModel::Refusal> CrewModel::requireOrchestrator(const Caller& caller,
                                                                            std::string_view action) const {
    if (caller.member && caller.member->role == CrewRole::orchestrator)
        return *caller.member;
    const auto leader = orchestrator(caller.workspaceID);
    return Refusal{crew::CrewResponse::failure(
        CrewPrompts::orchestratorOnly(action, leader ? std::optional(leader->name) : std::nullopt))};
}

} // namespace kelvra
