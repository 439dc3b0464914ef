#include "Settings/AppSettings.h"

#include <nlohmann/json.hpp>

#include "Input/ReservedShortcuts.h"
#include "Settings/SettingsSecretStore.h"
#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/StoreFile.h"

#include <QDebug>

#include <set>
#include <stdexcept>

namespace kelvra {

namespace {

constexpr std::uint64_t maxFileBytes = 1024 * 1024;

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

std::filesystem::path AppSettings::filePath() {
    return DataPaths::configDirectory() / "settings.json";
}

namespace {

// The secret store used when the caller names none: the keyring, or the private file.
SettingsSecretStore& defaultSecretStore() {
    static const std::unique_ptr<SecretStore> store = SecretStore::system();
    return *store;
}

} // namespace

AppSettings AppSettings::load(SettingsSecretStore* secrets) {
    if (!secrets)
        secrets = &defaultSecretStore();
    const std::filesystem::path path = filePath();
    StoreFile::LoadResult<AppSettings> result;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // Opening a FIFO or a device to read it could block start-up; such a file is never
        // settings.
        result.status = StoreFile::LoadStatus::setAside;
        result.setAsidePath = DataPaths::setAside(path, std::chrono::system_clock::now());
    } else {
        result = StoreFile::load<AppSettings>(
            path, maxFileBytes, [](const std::string& bytes) { return fromJson(StoreFile::parse(bytes)); });
    }
    if (result.status == StoreFile::LoadStatus::setAside)
        qWarning().noquote() << "AppSettings: settings.json could not be used and was set aside as"
                             << QString::fromStdString(result.setAsidePath ? result.setAsidePath->string()
                                                                           : std::string("(rename failed)"));
    AppSettings settings = result.value.value_or(AppSettings{});
    // A secret still in an older file wins; the next save moves it to the store.
    for (std::string_view key : secretKeys) {
        std::string& field = settings.secret(key);
        if (field.empty())
            field = secrets->read(key).value_or(std::string());
    }
    return settings;
}

void AppSettings::save(SettingsSecretStore* secrets) const {
    if (!secrets)
        secrets = &defaultSecretStore();
    for (std::string_view key : secretKeys)
            if (!secrets->write(key, secret(key)))
                qWarning().noquote() << "AppSettings: could not store the secret" << QByteArrayView(key);
    try {
        StoreFile::save(filePath(), toJson());
    } catch (const FileError& error) {
        qWarning().noquote() << "AppSettings:" << error.what();
    }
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
