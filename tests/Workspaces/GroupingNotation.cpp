#include "GroupingNotation.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace kelvra::test {

namespace {

// Workspace letters end in 0A…, group letters in 1…, so the two never share an id.
Uuid letterID(char letter, char kind) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%c000000000%02X", kind, unsigned(letter));
    return *Uuid::parse(text);
}

char letterOf(const Uuid& id, char first, char last, Uuid (*make)(char)) {
    for (char letter = first; letter <= last; ++letter) {
        if (make(letter) == id)
            return letter;
    }
    return '?';
}

} // namespace

Uuid workspaceID(char letter) {
    return letterID(letter, '0');
}

Uuid groupID(char letter) {
    return letterID(letter, '1');
}

WorkspaceGroupingLogic::Entries entries(std::string_view written) {
    WorkspaceGroupingLogic::Entries list;
    std::istringstream words{std::string(written)};
    std::string word;
    while (words >> word) {
        if (word.size() != 1 && !(word.size() == 3 && word[1] == ':'))
            throw std::invalid_argument("bad grouping notation: " + word);
        WorkspaceGroupingLogic::Entry entry{workspaceID(word[0]), std::nullopt};
        if (word.size() == 3)
            entry.groupID = groupID(word[2]);
        list.push_back(entry);
    }
    return list;
}

std::string notation(const WorkspaceGroupingLogic::Entries& list) {
    std::string text;
    for (const auto& entry : list) {
        if (!text.empty())
            text += ' ';
        text += letterOf(entry.id, 'A', 'F', &workspaceID);
        if (entry.groupID) {
            text += ':';
            text += letterOf(*entry.groupID, 'G', 'Z', &groupID);
        }
    }
    return text;
}

} // namespace kelvra::test
