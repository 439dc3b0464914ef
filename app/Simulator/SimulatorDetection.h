#pragma once

#include <optional>
#include <set>
#include <string>

namespace kelvra {

// Finds an iOS app project (an Xcode project or workspace targeting iOS, or a Swift package
// declaring iOS) under a repository. Blocks on the file system; call it off the main thread.
// Stateless apart from a constant set; safe on any thread.
class SimulatorDetection final {
public:
    SimulatorDetection() = delete;

    struct Result {
        std::string projectPath; // the .xcodeproj or .xcworkspace bundle, or Package.swift
        bool operator==(const Result&) const = default;
    };

    // Folder names the search never enters.
    static const std::set<std::string>& skippedDirectories();

    // The first match breadth-first, entries in listing order: folders down to `maxDepth` below
    // the root are listed, project bundles and hidden folders are never entered. None for a root
    // that is not a directory. Never fails: unreadable folders and files count as no match.
    static std::optional<Result> detectIOSApp(const std::string& repoRoot, int maxDepth);
    // The bundle's project.pbxproj names an iOS SDK, deployment target or platform.
    static bool xcodeProjectTargetsIOS(const std::string& xcodeproj);

private:
    // The folder that holds the workspace also holds an iOS Xcode project.
    static bool workspaceHasIOSProject(const std::string& xcworkspace);
};

} // namespace kelvra
