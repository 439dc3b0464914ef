#include "Settings/AppSettings.h"

#include <nlohmann/json.hpp>

#include "Input/ReservedShortcuts.h"

#include <set>
#include <stdexcept>

namespace kelvra {

namespace {

template <class Settings>
auto secretField(Settings& settings, std::string_view key) -> decltype(&settings.openAIAPIKey) {
    if (key == "openAIAPIKey")
        return &settings.openAIAPIKey;
    if (key == "anthropicAPIKey")
        return &settings.anthropicAPIKey;
    if (key == "verezaGitHubToken")
        return &settings.verezaGitHubToken;
    if (key == "anthropicAdminAPIKey")
        return &settings.anthropicAdminAPIKey;
    if (key == "quennmarkAPIKey")
        return &settings.quennmarkAPIKey;
    if (key == "memoryRemoteToken")
        return &settings.memoryRemoteToken;
    throw std::invalid_argument("not a secret settings key");
}

bool sameChord(const KeyChord& a, const KeyChord& b) {
    return a.key == b.key && a.modifiers == b.modifiers;
}

} // namespace

std::string& AppSettings::secret(std::string_view key) {
    return *secretField(*this, key);
}

const std::string& AppSettings::secret(std::string_view key) const {
    return *secretField(*this, key);
}

std::optional<KeyChord> AppSettings::chord(ShortcutAction action) const {
    const auto it = shortcutOverrides.find(std::string(rawValue(action)));
    if (it != shortcutOverrides.end()) {
        if (it->second.key.empty())
            return std::nullopt;
        return it->second;
    }
    return defaultChord(action);
}

bool AppSettings::isShortcutCustomized(ShortcutAction action) const {
    return shortcutOverrides.count(std::string(rawValue(action))) != 0;
}

std::optional<ShortcutOwner> AppSettings::shortcutOwner(const KeyChord& chord,
                                                        std::optional<ShortcutAction> excluding) const {
    if (auto title = ReservedShortcuts::titleFor(chord))
        return ShortcutOwner::forReserved(std::move(*title));
    if (chord.key == assistantBarShortcut.key && chord.modifiers == assistantBarShortcut.modifiers)
        return ShortcutOwner::forAssistantBar();
    for (ShortcutAction action : allShortcutActions()) {
        if (action == excluding)
            continue;
        if (auto effective = this->chord(action); effective && sameChord(*effective, chord))
            return ShortcutOwner::forAction(action);
    }
    return std::nullopt;
}

std::map<std::string, KeyChord>
AppSettings::sanitizedShortcutOverrides(const std::map<std::string, KeyChord>& raw) {
    std::map<std::string, KeyChord> result;
    std::set<std::pair<std::string, std::uint64_t>> used;
    for (ShortcutAction action : allShortcutActions()) {
        const std::string name(rawValue(action));
        const auto it = raw.find(name);
        if (it == raw.end())
            continue;
        const KeyChord& chord = it->second;
        if (chord.key.empty()) {
            result[name] = KeyChord{"", 0};
            continue;
        }
        if (!KeyChord::isValidKey(chord.key))
            continue;
        if (!KeyChord::isFunctionKey(chord.key) && !chord.hasPrimaryModifier())
            continue;
        if (auto fallback = defaultChord(action); fallback && sameChord(*fallback, chord))
            continue;
        if (ReservedShortcuts::titleFor(chord))
            continue;
        if (!used.emplace(chord.key, chord.modifiers).second)
            continue;
        result[name] = chord;
    }
    // An action that keeps its default keeps it for itself: no override may shadow it.
    for (ShortcutAction action : allShortcutActions()) {
        const auto fallback = defaultChord(action);
        if (!fallback || result.count(std::string(rawValue(action))))
            continue;
        std::erase_if(result, [&](const auto& entry) { return sameChord(entry.second, *fallback); });
    }
    return result;
}

} // namespace kelvra
