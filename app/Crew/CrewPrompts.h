#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Crew/CrewMail.h"
#include "Crew/CrewPresence.h"
#include "Crew/CrewRole.h"
#include "Crew/CrewWorktree.h"

namespace kelvra {

// Every text the crew hands an agent: the answers of the crew tool, its standing instructions,
// and the notices typed into prompts. Agents act on these words, so they are produced exactly;
// callers only choose the arguments. Texts typed into a prompt begin with kMarker.
class CrewPrompts final {
public:
    CrewPrompts() = delete;

    static constexpr std::string_view kMarker = "[Kelvra crew]";

    // One row of the roster text.
    struct RosterLine {
        std::string name;
        CrewRole role = CrewRole::worker;
        std::string agentName; // "CLI Agent" when not known
        CrewPresence presence = CrewPresence::offline();
        std::optional<std::string> directory; // its worktree, else the pane's working directory
        std::optional<std::string> branch;
        bool hasOwnWorktree = false;
        std::optional<std::string> task;
        std::optional<std::string> assignedBy;
        bool isCaller = false;

        bool operator==(const RosterLine&) const = default;
    };

    // Text safe to type into a terminal: CR LF and lone CR become LF, the line and paragraph
    // separators LF; tabs stay; every other C0 and C1 control and DEL is dropped; invalid UTF-8
    // becomes U+FFFD.
    static std::string sanitized(std::string_view text);
    // "Ada", "Ada and Bo", "Ada, Bo and Cy".
    static std::string listed(const std::vector<std::string>& names);

    // The instructions of the hello answer: the general one when the name or the role is not
    // known, else the worker's or the orchestrator's.
    static std::string instructions(const std::optional<std::string>& name, std::optional<CrewRole> role,
                                    std::string_view workspace, const std::optional<std::string>& orchestratorName,
                                    const std::optional<CrewWorktree>& worktree, bool autoDelivery);
    static std::string presenceText(const CrewPresence& presence);
    static std::string roster(std::string_view workspace, const std::vector<RosterLine>& lines);
    static std::string waitingMailHint(std::size_t count);
    // The mails' texts oldest first under a heading, a blank line between each two.
    static std::string inbox(const std::vector<CrewMail>& mails);
    static std::string unknownAgent(std::string_view name, const std::vector<std::string>& names);
    static std::string ambiguousAgent(std::string_view name, const std::vector<std::string>& matches);
    static std::string inboxFull(std::string_view recipient);
    static std::string sendResult(const std::vector<std::string>& delivered, const std::vector<std::string>& queued,
                                  const std::vector<std::string>& held);
    static std::string screen(std::string_view name, const CrewPresence& presence, std::string_view output);
    static std::string orchestratorOnly(std::string_view action, const std::optional<std::string>& orchestratorName);
    static std::string promoted(std::string_view name, std::string_view reason, std::string_view rosterText);
    static std::string demoted(std::string_view name, std::string_view newOrchestrator);
    static std::string unreportedFinish(std::string_view workerName);
    // The first prompt of a spawned worker.
    static std::string brief(std::string_view workerName, std::string_view orchestratorName, std::string_view workspace,
                             std::string_view task, const std::optional<CrewWorktree>& worktree, bool autoDelivery);
};

} // namespace kelvra
