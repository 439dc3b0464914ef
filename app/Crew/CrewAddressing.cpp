#include "Crew/CrewAddressing.h"
#include "core/TextTrim.h"

#include <algorithm>

#include "memory-kit/MemoryText.h"

namespace kelvra {

using memory::MemoryText::lowercased;

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

const std::array<std::string_view, 4>& CrewAddressing::everyoneWords() {
    static constexpr std::array<std::string_view, 4> words{"all", "everyone", "everybody", "*"};
    return words;
}

const std::array<std::string_view, 3>& CrewAddressing::orchestratorWords() {
    static constexpr std::array<std::string_view, 3> words{"orchestrator", "lead", "leader"};
    return words;
}

bool CrewAddressing::isReservedWord(std::string_view lowered) {
    return contains(everyoneWords(), lowered) || contains(orchestratorWords(), lowered);
}

CrewAddressing::Resolution CrewAddressing::resolve(std::string_view text, const std::vector<Entry>& entries) {
    std::string key = lowercased(TextTrim::whitespaceAndNewlines(text));
    if (key.starts_with('@'))
        key.erase(0, 1);
    if (key.empty())
        return Resolution::unknown();

    std::vector<std::string> lowerNames;
    lowerNames.reserve(entries.size());
    for (const Entry& entry : entries)
        lowerNames.push_back(lowercased(entry.name));

    for (std::size_t i = 0; i < entries.size(); ++i)
        if (lowerNames[i] == key)
            return Resolution::member(entries[i].paneID);
    if (contains(everyoneWords(), key))
        return Resolution::everyone();
    if (contains(orchestratorWords(), key)) {
        const auto lead = std::find_if(entries.begin(), entries.end(),
                                       [](const Entry& entry) { return entry.role == CrewRole::orchestrator; });
        return lead == entries.end() ? Resolution::unknown() : Resolution::member(lead->paneID);
    }

    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (lowerNames[i].starts_with(key))
            matches.push_back(i);
    if (matches.empty())
        return Resolution::unknown();
    if (matches.size() == 1)
        return Resolution::member(entries[matches.front()].paneID);
    std::vector<std::string> names;
    for (std::size_t i : matches)
        names.push_back(entries[i].name);
    return Resolution::ambiguous(std::move(names));
}

} // namespace kelvra
