#pragma once

#include <map>
#include <string>
#include <vector>

#include "AgentAccounts/AgentAccountSelection.h"
#include "Presets/PresetPaneType.h"
#include "core/StoreJson.h"

namespace kelvra {

// A preset the user keeps: a folder, 1 to 12 panes in grid order, the unattended flags of five
// agent kinds, the isolation choice and the login of each agent kind. Identified by its name in
// lower case. Stored in presets.json with snake-case keys.
struct SavedPreset final {
    static constexpr std::size_t maxPanes = 12;
    static constexpr std::size_t maxNameCharacters = 64;
    static constexpr std::size_t maxFolderCharacters = 4096;

    std::string name;
    std::string cwd;
    std::vector<PresetPaneType> panes;
    bool codexYolo = false;
    bool claudeDangerous = false;
    bool droidAuto = false;
    bool cursorForce = false;
    bool grokAlwaysApprove = false;
    bool isolated = false;
    std::string isolationProfile = "business";
    // Keyed by an agent account kind's raw value ("claude", "codex").
    std::map<std::string, AgentAccountSelection> agentAccounts;

    // The name in lower case.
    std::string id() const;
    // A name that is neither blank nor longer than 64 characters once trimmed, without line
    // breaks or control characters; a folder of 1 to 4096 characters without NUL; 1 to 12 panes.
    bool isValid() const;

    // Every key is written; on reading, "name", "cwd" and "panes" are required and any pane kind
    // this build does not know fails the whole preset (DecodeError). An "agent_accounts" that is
    // not an object of strings reads as no accounts; entries that are neither "system" nor an
    // account id are dropped.
    Json toJson() const;
    static SavedPreset fromJson(const Json& object);

    bool operator==(const SavedPreset&) const = default;
};

} // namespace kelvra
