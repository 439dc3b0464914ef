#include "Crew/CrewPolicy.h"
#include "core/TextTrim.h"

#include <algorithm>

#include "Agents/ShellWords.h"
#include "Crew/LineBreaks.h"
#include "memory-kit/MemoryText.h"

namespace kelvra {

namespace MemoryText = memory::MemoryText;

namespace {

// Letters, marks and digits only: "Claude Code" and "claude-code" both become "claudecode".
std::string squeezed(std::string_view lowered) {
    std::string result;
    for (const std::string& word : MemoryText::wordsOfLettersMarksNumbers(lowered))
        result += word;
    return result;
}

bool containsRun(const std::vector<std::string>& words, const CrewPolicy::Marker& marker) {
    return std::search(words.begin(), words.end(), marker.begin(), marker.end(),
                       [](const std::string& word, std::string_view part) { return word == part; }) != words.end();
}

} // namespace

const std::vector<CrewPolicy::Marker>& CrewPolicy::autonomyMarkers(CLIAgent agent) {
    static const std::vector<Marker> none;
    static const std::vector<Marker> claude{{"--dangerously-skip-permissions"}};
    static const std::vector<Marker> yolo{{"--yolo"}};
    static const std::vector<Marker> codex{{"--dangerously-bypass-approvals-and-sandbox"}, {"--yolo"}};
    static const std::vector<Marker> amp{{"--dangerously-allow-all"}};
    static const std::vector<Marker> droid{{"--auto", "high"}};
    static const std::vector<Marker> openCode{{"--auto"}};
    static const std::vector<Marker> copilot{{"--allow-all"}};
    static const std::vector<Marker> cursor{{"--force"}};
    static const std::vector<Marker> grok{{"--always-approve"}};
    switch (agent) {
    case CLIAgent::claude: return claude;
    case CLIAgent::gemini: return yolo;
    case CLIAgent::codex: return codex;
    case CLIAgent::kimi: return yolo;
    case CLIAgent::amp: return amp;
    case CLIAgent::droid: return droid;
    case CLIAgent::openCode: return openCode;
    case CLIAgent::copilot: return copilot;
    case CLIAgent::cursorCLI: return cursor;
    case CLIAgent::grok: return grok;
    case CLIAgent::pi:
    case CLIAgent::auggie:
    case CLIAgent::unknown: return none;
    }
    return none;
}

std::string CrewPolicy::taskSummary(std::string_view text, std::size_t limit) {
    std::string_view line;
    for (std::string_view piece : LineBreaks::nonEmptyLines(text))
        if (line = TextTrim::spacesAndTabs(piece); !line.empty())
            break;
    if (MemoryText::characterCount(line) <= limit)
        return std::string(line);
    const std::string_view kept = MemoryText::prefixCharacters(line, limit == 0 ? 0 : limit - 1);
    return std::string(TextTrim::spacesAndTabs(kept)) + "…";
}

bool CrewPolicy::isUnattended(const std::optional<std::string>& command, CLIAgent agent) {
    const auto& markers = autonomyMarkers(agent);
    if (markers.empty())
        return agent != CLIAgent::unknown;
    if (!command)
        return false;
    const std::vector<std::string> words = shellWords(*command);
    return std::any_of(markers.begin(), markers.end(), [&](const Marker& marker) { return containsRun(words, marker); });
}

std::string CrewPolicy::workerLaunchCommand(CLIAgent agent, bool unattended) {
    if (unattended)
        return agent.unattendedLaunchCommand();
    if (agent == CLIAgent::codex)
        return "codex -c tui.notification_condition=always -c tui.notification_method=osc9 "
               "-c 'tui.terminal_title=[\"app-name\",\"run-state\"]'";
    return std::string(agent.commandPrefix());
}

std::optional<CLIAgent> CrewPolicy::agentMatching(std::string_view text) {
    const std::string key = MemoryText::lowercased(TextTrim::whitespaceAndNewlines(text));
    if (key.empty())
        return std::nullopt;
    const auto& launchable = CLIAgent::allCases();
    const auto candidates = std::vector<CLIAgent>(launchable.begin(), launchable.end() - 1); // all but unknown
    for (CLIAgent agent : candidates)
        for (std::string_view name : {agent.commandPrefix(), agent.rawValue(), agent.displayName()})
            if (MemoryText::lowercased(name) == key)
                return agent;

    const std::string squeezedKey = squeezed(key);
    if (MemoryText::characterCount(squeezedKey) < 3)
        return std::nullopt;
    std::optional<CLIAgent> match;
    for (CLIAgent agent : candidates) {
        if (!squeezed(MemoryText::lowercased(agent.commandPrefix())).starts_with(squeezedKey) &&
            !squeezed(MemoryText::lowercased(agent.displayName())).starts_with(squeezedKey))
            continue;
        if (match)
            return std::nullopt;
        match = agent;
    }
    return match;
}

} // namespace kelvra
