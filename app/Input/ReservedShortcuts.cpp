#include "Input/ReservedShortcuts.h"

namespace kelvra::ReservedShortcuts {

namespace {

Entry single(const char* key, std::uint64_t modifiers, const char* title) {
    KeyChord chord{key, modifiers & ModifierFlag::chordMask};
    return Entry{{chord}, title, chord.displayText()};
}

} // namespace

const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = [] {
        using namespace ModifierFlag;
        std::vector<Entry> result;
        result.push_back(single("q", command, "Quit Kelvra"));
        result.push_back(single(",", command, "Settings"));
        result.push_back(single("h", control | command, "Hide Kelvra"));
        result.push_back(single("h", option | command, "Hide Others"));
        result.push_back(single("m", command, "Minimize"));
        Entry tabs;
        for (char digit = '1'; digit <= '9'; ++digit)
            tabs.chords.push_back(KeyChord{std::string(1, digit), command});
        tabs.title = "Tab 1–8 · Last Tab";
        tabs.display =
            tabs.chords.front().displayText() + QStringLiteral(" … ") + tabs.chords.back().displayText();
        result.push_back(std::move(tabs));
        result.push_back(single("c", command, "Copy"));
        result.push_back(single("v", command, "Paste"));
        result.push_back(single("x", command, "Cut"));
        result.push_back(single("a", command, "Select All"));
        result.push_back(single("z", command, "Undo"));
        result.push_back(single("z", shift | command, "Redo"));
        return result;
    }();
    return table;
}

const std::unordered_map<KeyChord, std::string>& byChord() {
    static const std::unordered_map<KeyChord, std::string> map = [] {
        std::unordered_map<KeyChord, std::string> result;
        for (const Entry& entry : entries())
            for (const KeyChord& chord : entry.chords)
                result.emplace(chord, entry.title);
        return result;
    }();
    return map;
}

std::optional<std::string> titleFor(const KeyChord& chord) {
    const auto& map = byChord();
    const auto it = map.find(chord);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

} // namespace kelvra::ReservedShortcuts
