#include "Agents/CLIAgent.h"

#include "Agents/ShellWords.h"
#include "Process/ToolSearchPath.h"
#include "core/DataPaths.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

struct AgentRow {
    std::string_view raw;
    std::string_view displayName;
    std::string_view commandPrefix;
    std::string_view unattendedFlags; // appended to the prefix as is, leading blank included
    std::uint32_t rgb;
    bool chartFollowsForeground;
    std::string_view logo; // empty: no logo
};

constexpr std::uint32_t systemGray = 0x8E8E93;

// Simple marks drawn for this application in a 24 by 24 box.
constexpr std::array<AgentRow, 13> rows{{
    {"claude", "Claude Code", "claude", " --dangerously-skip-permissions", 0xD97757, false,
     "M12 2l2.2 7.8L22 12l-7.8 2.2L12 22l-2.2-7.8L2 12l7.8-2.2z"},
    {"gemini", "Gemini", "gemini", " --yolo", 0x4285F4, false,
     "M12 1C12 7 17 12 23 12C17 12 12 17 12 23C12 17 7 12 1 12C7 12 12 7 12 1z"},
    {"codex", "Codex", "codex",
     " --dangerously-bypass-approvals-and-sandbox -c tui.notification_condition=always"
     " -c tui.notification_method=osc9 -c 'tui.terminal_title=[\"app-name\",\"run-state\"]'",
     0x10A37F, false, "M12 2a10 10 0 1 0 0.01 0zM8 9l3 3-3 3M13 15h4"},
    {"kimi", "Kimi Code", "kimi", " --yolo", 0xF2F2F2, true, "M5 3h3v7l7-7h4l-8 8 8 10h-4l-6-8-1 1v7H5z"},
    {"amp", "Amp", "amp", " --dangerously-allow-all", 0xF34E3F, false, ""},
    {"droid", "Droid", "droid", " --auto high", 0xFF5C0A, false,
     "M6 8a6 6 0 0 1 12 0v8H6zM9 10a1 1 0 1 0 .01 0zM15 10a1 1 0 1 0 .01 0zM4 18h16v3H4z"},
    {"openCode", "OpenCode", "opencode", " --auto", 0xFAB283, false, "M4 4h16v16H4zM8 8v8h8V8z"},
    {"copilot", "Copilot", "copilot", " --allow-all", 0x8957E5, false,
     "M3 11a9 7 0 0 1 18 0v6a4 4 0 0 1-4 4H7a4 4 0 0 1-4-4zM8 12v3M16 12v3"},
    {"pi", "Pi", "pi", "", 0x0FA47F, false, "M3 5h18v3h-4v12h-3V8h-4v12H7V8H3z"},
    {"auggie", "Auggie", "auggie", "", 0x00B67A, false, ""},
    {"cursorCLI", "Cursor", "cursor-agent", " --force", 0x7A7FEE, false, "M12 1l10 5.5v11L12 23 2 17.5v-11zM12 12l8-4.5"},
    {"grok", "Grok", "grok", " --always-approve", 0xFCFCFC, true, "M4 20L20 4M14 4h6v6M4 4l6 6"},
    {"unknown", "CLI Agent", "", "", systemGray, false, ""},
}};

const AgentRow& row(CLIAgent agent) {
    return rows[static_cast<std::size_t>(static_cast<CLIAgent::Value>(agent))];
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The last path component as the shell user sees it: "~/bin/claude" and "/a/b/claude/" both end
// in "claude".
std::string_view lastPathComponent(std::string_view word) {
    while (word.size() > 1 && word.back() == '/')
        word.remove_suffix(1);
    const auto slash = word.rfind('/');
    return slash == std::string_view::npos || word.size() == 1 ? word : word.substr(slash + 1);
}

} // namespace

const std::array<CLIAgent, 13>& CLIAgent::allCases() {
    static constexpr std::array<CLIAgent, 13> cases{claude, gemini, codex, kimi,   amp,       droid, openCode,
                                                    copilot, pi,    auggie, cursorCLI, grok,  unknown};
    return cases;
}

const std::array<CLIAgent, 12>& CLIAgent::launchRoster() {
    static constexpr std::array<CLIAgent, 12> roster{claude, codex,   gemini, cursorCLI, grok, droid,
                                                     kimi,   copilot, amp,    openCode,  pi,   auggie};
    return roster;
}

std::optional<CLIAgent> CLIAgent::fromRawValue(std::string_view raw) {
    for (const CLIAgent agent : allCases()) {
        if (row(agent).raw == raw)
            return agent;
    }
    return std::nullopt;
}

std::string_view CLIAgent::rawValue() const { return row(*this).raw; }
std::string_view CLIAgent::displayName() const { return row(*this).displayName; }
std::string_view CLIAgent::commandPrefix() const { return row(*this).commandPrefix; }

std::string CLIAgent::unattendedLaunchCommand() const {
    const AgentRow& r = row(*this);
    return std::string(r.commandPrefix) + std::string(r.unattendedFlags);
}

std::vector<std::string> CLIAgent::probeBinaries() const {
    if (m_value == unknown)
        return {};
    return {std::string(commandPrefix())};
}

std::optional<std::string_view> CLIAgent::brandPathData() const {
    const std::string_view logo = row(*this).logo;
    if (logo.empty())
        return std::nullopt;
    return logo;
}

Color CLIAgent::brandColor() const { return Color::fromRgb(row(*this).rgb); }

Color CLIAgent::chartColor(const Theme& theme) const {
    if (row(*this).chartFollowsForeground)
        return theme.foreground.withOpacity(0.9);
    return brandColor();
}

std::optional<CLIAgent> CLIAgent::detect(std::string_view command, const ShimResolver& shimRealPath) {
    const std::vector<std::string> words = shellWords(command);

    const std::string* commandWord = nullptr;
    bool afterEnv = false;
    for (std::size_t i = 0; i < words.size() && !commandWord; ++i) {
        const std::string& word = words[i];
        const bool isOption = startsWith(word, "-");
        if (word.find('=') != std::string::npos && !isOption)
            continue; // an environment assignment
        if (afterEnv) {
            if (word == "-u" || word == "--unset")
                ++i; // the option's argument names a variable, not the command
            else if (!isOption)
                commandWord = &word;
            continue;
        }
        if (word == "env" || word == "/usr/bin/env") {
            afterEnv = true;
            continue;
        }
        commandWord = &word;
    }
    if (!commandWord)
        return std::nullopt;

    const std::string_view name = lastPathComponent(*commandWord);
    for (const CLIAgent agent : allCases()) {
        if (agent != unknown && agent.commandPrefix() == name)
            return agent;
    }
    // "agent" is the shim name both Cursor and Grok install; only its target tells them apart.
    if (name == "agent") {
        if (auto real = shimRealPath(*commandWord))
            return classifyShim(*real);
    }
    return std::nullopt;
}

std::optional<CLIAgent> CLIAgent::detect(std::string_view command, const fs::path& workingDirectory) {
    return detect(command, [&workingDirectory](const std::string& word) { return realPath(word, workingDirectory); });
}

std::optional<std::string> CLIAgent::realPath(const std::string& command, const fs::path& workingDirectory) {
    std::vector<fs::path> candidates;
    if (command.find('/') != std::string::npos) {
        if (command == "~" || startsWith(command, "~/")) {
            candidates.push_back(DataPaths::homeDirectory().string() + command.substr(1));
        } else if (startsWith(command, "/")) {
            candidates.emplace_back(command);
        } else if (!workingDirectory.empty()) {
            // The user typed the word in the pane, so it is relative to the pane's folder, never
            // to wherever this process happens to run.
            candidates.push_back(workingDirectory / command);
        }
    } else if (!command.empty()) {
        for (const std::string& directory : ToolSearchPath::directories())
            candidates.push_back(fs::path(directory) / command);
    }
    for (const fs::path& candidate : candidates) {
        if (!ToolSearchPath::isExecutableFile(candidate.string()))
            continue;
        std::error_code ec;
        const fs::path resolved = fs::canonical(candidate, ec);
        if (!ec)
            return resolved.string();
    }
    return std::nullopt;
}

std::optional<CLIAgent> CLIAgent::classifyShim(std::string_view realPath) {
    const std::string name = lowered(lastPathComponent(realPath));
    std::set<std::string> parts;
    for (const auto& component : fs::path(std::string(realPath)))
        parts.insert(lowered(component.string()));

    if (startsWith(name, "grok") || parts.contains(".grok"))
        return grok;
    if (startsWith(name, "cursor-agent") || parts.contains("cursor-agent"))
        return cursorCLI;
    if (parts.contains(".cursor"))
        return cursorCLI;
    return std::nullopt;
}

} // namespace kelvra
