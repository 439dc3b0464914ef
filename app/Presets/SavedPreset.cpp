#include "Presets/SavedPreset.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/TextTrim.h"

namespace kelvra {

namespace {

std::size_t characterCount(std::string_view text) {
    const QString string = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Line breaks (LF, VT, FF, CR, NEL, LS, PS) and the C0 controls; DEL and the rest of Unicode pass.
bool hasBreakOrControl(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return true;
    for (std::string_view separator : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        if (text.find(separator) != std::string_view::npos)
            return true;
    }
    return false;
}

bool optionalBoolean(const Json& object, const char* key) {
    return object.contains(key) ? JsonRead::boolean(object, key) : false;
}

std::map<std::string, AgentAccountSelection> readAccounts(const Json& object) {
    std::map<std::string, AgentAccountSelection> accounts;
    const auto found = object.find("agent_accounts");
    if (found == object.end() || !found->is_object())
        return accounts;
    if (!std::all_of(found->begin(), found->end(), [](const Json& value) { return value.is_string(); }))
        return accounts;
    for (const auto& [kind, value] : found->items()) {
        if (auto selection = AgentAccountSelection::fromStoredValue(value.get<std::string>()))
            accounts.emplace(kind, *selection);
    }
    return accounts;
}

} // namespace

std::string SavedPreset::id() const {
    return QString::fromStdString(name).toLower().toStdString();
}

bool SavedPreset::isValid() const {
    const std::string_view trimmed = TextTrim::spacesAndTabs(name);
    if (trimmed.empty() || hasBreakOrControl(trimmed) || characterCount(trimmed) > maxNameCharacters)
        return false;
    if (cwd.empty() || cwd.find('\0') != std::string::npos || characterCount(cwd) > maxFolderCharacters)
        return false;
    return !panes.empty() && panes.size() <= maxPanes;
}

Json SavedPreset::toJson() const {
    Json paneList = Json::array();
    for (PresetPaneType pane : panes)
        paneList.push_back(std::string(rawValue(pane)));
    Json accounts = Json::object();
    for (const auto& [kind, selection] : agentAccounts)
        accounts[kind] = selection.toJson();
    return Json{{"name", name},
                {"cwd", cwd},
                {"panes", std::move(paneList)},
                {"codex_yolo", codexYolo},
                {"claude_dangerous", claudeDangerous},
                {"droid_auto", droidAuto},
                {"cursor_force", cursorForce},
                {"grok_always_approve", grokAlwaysApprove},
                {"isolated", isolated},
                {"isolation_profile", isolationProfile},
                {"agent_accounts", std::move(accounts)}};
}

SavedPreset SavedPreset::fromJson(const Json& object) {
    if (!object.is_object())
        throw DecodeError("A saved preset is not an object");
    SavedPreset preset;
    preset.name = JsonRead::string(object, "name");
    preset.cwd = JsonRead::string(object, "cwd");
    const Json& panes = JsonRead::required(object, "panes");
    if (!panes.is_array())
        throw DecodeError("\"panes\" is not an array");
    for (const Json& pane : panes) {
        const auto kind = pane.is_string() ? presetPaneTypeFromRaw(pane.get<std::string>()) : std::nullopt;
        if (!kind)
            throw DecodeError("Unknown pane kind " + pane.dump());
        preset.panes.push_back(*kind);
    }
    preset.codexYolo = optionalBoolean(object, "codex_yolo");
    preset.claudeDangerous = optionalBoolean(object, "claude_dangerous");
    preset.droidAuto = optionalBoolean(object, "droid_auto");
    preset.cursorForce = optionalBoolean(object, "cursor_force");
    preset.grokAlwaysApprove = optionalBoolean(object, "grok_always_approve");
    preset.isolated = optionalBoolean(object, "isolated");
    if (object.contains("isolation_profile"))
        preset.isolationProfile = JsonRead::string(object, "isolation_profile");
    preset.agentAccounts = readAccounts(object);
    return preset;
}

} // namespace kelvra
