#pragma once

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Agents/AgentPaneNames.h"

namespace kelvra {

// Callsigns of new crew members: checks a name an orchestrator asked for, and picks a free one.
// Pure; the random generator is the caller's (the product passes the system's).
class CrewNaming final {
public:
    CrewNaming() = delete;

    static constexpr std::size_t kMinNameCharacters = 2;
    static constexpr std::size_t kMaxNameCharacters = 16;
    // Draws checked against the taken names once every pool name is in use.
    static constexpr int kCheckedDraws = 32;
    // Past this number the numbered names no longer ask the folder probe, so the search ends.
    static constexpr int kProbedNumbers = 999;

    // Whether a folder of that name is already in the way (the worker's worktree would go there).
    // An empty probe stands for "no folder is in the way" and spares working out each name's slug.
    using FolderProbe = std::function<bool(const std::string& folderName)>;

    // The trimmed name as a callsign ("MAYA" → "Maya"): 2 to 16 characters, ASCII letters only,
    // not one of the addressing words. None otherwise. Whether it is in use is the caller's check.
    static std::optional<std::string> normalizedRequestedName(std::string_view text);

    // The worktree folder word of a callsign: its slug, or "agent" when that is empty.
    static std::string folderName(std::string_view callsign);

    // A callsign not in `taken` (ignoring case) whose folder the probe does not report: a random
    // free pool name; else a checked draw of numbered names; else the first free numbered name.
    template <class Random>
    static std::string pickName(const std::set<std::string>& taken, const FolderProbe& isFolderTaken,
                                Random& random);

private:
    static std::set<std::string> lowered(const std::set<std::string>& names);
    static bool isFree(const std::string& name, const std::set<std::string>& loweredTaken,
                       const FolderProbe& isFolderTaken);
    // The pool names in order, each followed by 2, then 3 and so on, until one is free.
    static std::string firstFreeNumberedName(const std::set<std::string>& loweredTaken,
                                             const FolderProbe& isFolderTaken);
};

template <class Random>
std::string CrewNaming::pickName(const std::set<std::string>& taken, const FolderProbe& isFolderTaken,
                                 Random& random) {
    const std::set<std::string> loweredTaken = lowered(taken);
    std::vector<std::string> candidates;
    for (std::string_view name : AgentPaneNames::names())
        if (std::string candidate(name); isFree(candidate, loweredTaken, isFolderTaken))
            candidates.push_back(std::move(candidate));
    if (!candidates.empty()) {
        std::uniform_int_distribution<std::size_t> index(0, candidates.size() - 1);
        return candidates[index(random)];
    }
    // One draw more than the checked ones, checked as well: a callsign must stay unique.
    for (int attempt = 0; attempt <= kCheckedDraws; ++attempt)
        if (std::string draw = AgentPaneNames::generate(taken, random); isFree(draw, loweredTaken, isFolderTaken))
            return draw;
    return firstFreeNumberedName(loweredTaken, isFolderTaken);
}

} // namespace kelvra
