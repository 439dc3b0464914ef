#pragma once

#include <optional>
#include <string>

#include "AgentAccounts/AgentLaunchChoice.h"

namespace kelvra {

// One row of the launch menus. The new-tab menu uses every kind; the pane agent menu only
// newTerminal, agent and agentSettings. Compared by kind and payload: rows are identified by it.
struct LaunchMenuEntry final {
    enum class Kind { newTerminal, newBrowser, newSwarm, newRace, createWorktree, agent, agentSettings, openURL, openFile };

    Kind kind = Kind::newTerminal;
    std::optional<AgentLaunchChoice> choice; // agent rows only
    std::string target;                      // the URL of openURL, the absolute path of openFile

    static LaunchMenuEntry of(Kind kind) { return {kind, std::nullopt, {}}; }
    static LaunchMenuEntry agent(AgentLaunchChoice choice) { return {Kind::agent, std::move(choice), {}}; }
    static LaunchMenuEntry openURL(std::string url) { return {Kind::openURL, std::nullopt, std::move(url)}; }
    static LaunchMenuEntry openFile(std::string path) { return {Kind::openFile, std::nullopt, std::move(path)}; }

    bool operator==(const LaunchMenuEntry&) const = default;
};

} // namespace kelvra
