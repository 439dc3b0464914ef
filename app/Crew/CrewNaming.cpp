#include "Crew/CrewNaming.h"
#include "core/TextTrim.h"

#include <algorithm>

#include "Crew/CrewAddressing.h"
#include "Race/RaceNaming.h"
#include "memory-kit/MemoryText.h"

namespace kelvra {

namespace MemoryText = memory::MemoryText;

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::optional<std::string> CrewNaming::normalizedRequestedName(std::string_view text) {
    const std::string_view trimmed = TextTrim::whitespaceAndNewlines(text);
    const std::size_t characters = MemoryText::characterCount(trimmed);
    if (characters < kMinNameCharacters || characters > kMaxNameCharacters)
        return std::nullopt;
    if (!std::all_of(trimmed.begin(), trimmed.end(), isAsciiLetter))
        return std::nullopt;
    std::string name = MemoryText::lowercased(trimmed);
    if (CrewAddressing::isReservedWord(name))
        return std::nullopt;
    name.front() = char(name.front() - 'a' + 'A');
    return name;
}

std::string CrewNaming::folderName(std::string_view callsign) {
    std::string slug = RaceNaming::slug(callsign);
    return slug.empty() ? "agent" : slug;
}

std::set<std::string> CrewNaming::lowered(const std::set<std::string>& names) {
    std::set<std::string> result;
    for (const std::string& name : names)
        result.insert(MemoryText::lowercased(name));
    return result;
}

bool CrewNaming::isFree(const std::string& name, const std::set<std::string>& loweredTaken,
                        const FolderProbe& isFolderTaken) {
    return !loweredTaken.contains(MemoryText::lowercased(name)) &&
           !(isFolderTaken && isFolderTaken(folderName(name)));
}

std::string CrewNaming::firstFreeNumberedName(const std::set<std::string>& loweredTaken,
                                              const FolderProbe& isFolderTaken) {
    static const FolderProbe noFolder;
    for (int number = 2;; ++number) {
        const FolderProbe& probe = number <= kProbedNumbers ? isFolderTaken : noFolder;
        for (std::string_view name : AgentPaneNames::names())
            if (std::string candidate = std::string(name) + " " + std::to_string(number);
                isFree(candidate, loweredTaken, probe))
                return candidate;
    }
}

} // namespace kelvra
