#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Isolation/IsolationConfig.h"
#include "Process/ProcessRunner.h"
#include "Process/ShellLaunch.h"
#include "core/StandardizedPath.h"

namespace kelvra {

// Static operations around container-isolated workspaces: the names and folder checks made
// before a container exists, and the translation of paths reported from inside the container
// (below "/workspace") to the host folder mounted there. Nothing here throws or keeps state.
class IsolatedWorkspace final {
public:
    IsolatedWorkspace() = delete;

    static constexpr std::string_view containerWorkspace = "/workspace";
    static constexpr std::string_view containerNamePrefix = "kelvra-iso-";
    static constexpr std::string_view defaultProfile = "business";

    // Whether path lies at or below base, by text after standardising both (no disk access).
    static bool isLexicalSubpath(std::string_view path, std::string_view base);
    // The standardised container path when it is absolute and lies within "/workspace".
    static std::optional<std::string> resolvedWorkspacePath(std::string_view containerPath);
    // The real path (links resolved) of an absolute host path naming an existing directory.
    static std::optional<std::string> resolvedHostDirectory(std::string_view hostPath);
    // The host directory behind a container path; none when it leaves the mounted folder,
    // through ".." or through a symbolic link pointing outside it.
    static std::optional<std::string> hostPath(std::string_view containerPath, std::string_view hostFolder);

    static bool isValidContainerName(std::string_view name);
    // A fresh container name: the prefix and the first 12 hex digits of a random UUID, lower-case.
    static std::string newContainerName();
    // Lower-cased letters, marks and digits; blanks, "-" and "_" become "-"; everything else is
    // dropped; no leading or trailing "-"; "business" when nothing is left; at most 32 characters.
    static std::string sanitizedProfile(std::string_view profile);
    // The folder with a leading "~" expanded, unchanged otherwise, when it names a directory.
    static std::optional<std::string> validatedHostFolder(std::string_view folder);

    // The launch of a pane in the workspace's container. Until the container runtime is wired
    // this starts an ordinary login bash on the host with the terminal variables; the session
    // starts it in the pane's directory.
    static ShellLaunchSpec launchSpec(const IsolationSpec& isolation, bool plain);

    // Folders put in front of PATH for the container tool: a desktop session often lacks them.
    static constexpr std::string_view containerToolPathPrefix = "/usr/local/bin:/opt/homebrew/bin:";
    // The forced removal of one of this application's containers ("docker rm -f" found through
    // /usr/bin/env); none for any other name, so a container the application did not make is
    // never touched.
    static std::optional<ProcessRunner::Request> containerRemoval(std::string_view name);
    // Starts containerRemoval on the process runner's workers and returns at once; the outcome
    // (no container engine, a container already gone) is not reported.
    static void removeContainer(std::string_view name);
};

} // namespace kelvra
