#include "Simulator/SimulatorDetection.h"

#include <array>
#include <deque>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/DataPaths.h"
#include "core/Utf8.h"

namespace fs = std::filesystem;

namespace kelvra {

namespace {

// A project file larger than this is not an app's.
constexpr std::uint64_t maxManifestBytes = 64ull * 1024 * 1024;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<std::string> readText(const fs::path& file) {
    auto bytes = DataPaths::readBounded(file, maxManifestBytes);
    if (!bytes || !isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

// Entry names in the order the file system gives them; a folder that cannot be listed is empty.
std::vector<std::string> listing(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

// Never destroyed: a probe may still be walking while the process exits.
const std::set<std::string>& SimulatorDetection::skippedDirectories() {
    static const auto* names = new std::set<std::string>{".git",         "build",    "DerivedData", "Pods",     ".build",
                                                         "node_modules", "Carthage", ".worktree",   ".swiftpm", "vendor"};
    return *names;
}

bool SimulatorDetection::xcodeProjectTargetsIOS(const std::string& xcodeproj) {
    const auto text = readText(fs::path(xcodeproj) / "project.pbxproj");
    if (!text)
        return false;
    static constexpr std::array<std::string_view, 4> markers{"SDKROOT = iphoneos", "IPHONEOS_DEPLOYMENT_TARGET",
                                                             "platform = iOS", "\"iphoneos\""};
    for (const std::string_view marker : markers) {
        if (text->find(marker) != std::string::npos)
            return true;
    }
    return false;
}

bool SimulatorDetection::workspaceHasIOSProject(const std::string& xcworkspace) {
    const fs::path folder = fs::path(xcworkspace).parent_path();
    for (const std::string& name : listing(folder)) {
        if (endsWith(name, ".xcodeproj") && xcodeProjectTargetsIOS((folder / name).string()))
            return true;
    }
    return false;
}

std::optional<SimulatorDetection::Result> SimulatorDetection::detectIOSApp(const std::string& repoRoot, int maxDepth) {
    if (!isDirectory(repoRoot))
        return std::nullopt;
    std::deque<std::pair<fs::path, int>> queue{{fs::path(repoRoot), 0}};
    while (!queue.empty()) {
        auto [directory, depth] = std::move(queue.front());
        queue.pop_front();
        std::vector<fs::path> children;
        for (const std::string& name : listing(directory)) {
            const fs::path full = directory / name;
            if (endsWith(name, ".xcodeproj")) {
                if (xcodeProjectTargetsIOS(full.string()))
                    return Result{full.string()};
                continue;
            }
            if (endsWith(name, ".xcworkspace")) {
                if (workspaceHasIOSProject(full.string()))
                    return Result{full.string()};
                continue;
            }
            if (name == "Package.swift") {
                if (const auto text = readText(full); text && text->find(".iOS(") != std::string::npos)
                    return Result{full.string()};
                continue;
            }
            if (name.starts_with('.') || skippedDirectories().contains(name))
                continue;
            if (isDirectory(full))
                children.push_back(full);
        }
        if (depth < maxDepth) {
            for (fs::path& child : children)
                queue.emplace_back(std::move(child), depth + 1);
        }
    }
    return std::nullopt;
}

} // namespace kelvra
