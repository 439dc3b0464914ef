#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Panes/NodeSnapshot.h"
#include "Workspaces/WorkspaceGroup.h"
#include "core/StoreJson.h"

namespace kelvra {

// The document of session_layout.json: the main window's workspaces with their pane tabs and
// split trees, what each pane needs to come back, the sidebar groups and the active workspace.
// No terminal output and no agent state; workspace and pane-tab ids are not stored. Written by
// the application model, read once at start-up, and read by the configuration backup for its
// summary ("tabs", and every "workingDirectory", "originDirectory" and "autoProjectPath").
//
// Written with the store writer: optional fields left out, never null, ids upper-case. Read all
// or nothing: a missing required key, a wrong type, a bad UUID or an unknown version makes the
// whole document unreadable; unknown keys are ignored and null reads as absent.
struct SessionSnapshot final {
    struct PaneTabSnapshot {
        std::optional<std::string> customTitle;
        NodeSnapshot root;
    };
    struct TabSnapshot {
        std::optional<std::string> customTitle;
        std::optional<int> colorIndex;
        std::optional<int> borderColorIndex;
        std::optional<Uuid> groupID;
        std::optional<std::string> originDirectory;
        std::optional<std::string> isolationContainer;
        std::optional<std::string> isolationProfile;
        // An older file's lone "root" reads as one pane tab; "paneTabs", even empty, wins over it.
        std::vector<PaneTabSnapshot> paneTabs;
        std::int64_t activePaneTab = 0;
        bool crewExempt = false;
    };

    static constexpr int currentVersion = 1;
    static constexpr std::uint64_t maxFileBytes = 1'048'576;

    std::int64_t activeTabIndex = 0;
    std::vector<TabSnapshot> tabs;
    std::vector<WorkspaceGroup> groups; // "groups" is left out when empty

    Json toJson() const;
    // Throws DecodeError.
    static SessionSnapshot fromJson(const Json& document);
    // The file decoded, or none when it is missing, larger than maxFileBytes or unreadable.
    static std::optional<SessionSnapshot> read(const std::filesystem::path& file);
    // session_layout.json in the data directory.
    static std::filesystem::path filePath();
};

} // namespace kelvra
