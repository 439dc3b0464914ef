#include "Releases/ReleaseNotesCatalog.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "Bundle/ApplicationBundle.h"
#include "Bundle/InfoPlist.h"
#include "DesignSystem/KelvraResources.h"
#include "Integrations/InternalIntegrations.h"
#include "Releases/ReleaseVersion.h"

namespace kelvra {

namespace {

QString requiredText(const nlohmann::json& object, const char* key) {
    return QString::fromStdString(object.at(key).get<std::string>());
}

ReleaseHighlight decodeHighlight(const nlohmann::json& object) {
    return {requiredText(object, "icon"), requiredText(object, "title"), requiredText(object, "body")};
}

ReleaseNote decodeNote(const nlohmann::json& object) {
    ReleaseNote note{requiredText(object, "version"), requiredText(object, "date"), requiredText(object, "title"),
                     requiredText(object, "summary"), {}, std::nullopt};
    for (const nlohmann::json& highlight : object.at("highlights").get_ref<const nlohmann::json::array_t&>())
        note.highlights.push_back(decodeHighlight(highlight));
    if (const auto it = object.find("internalOnly"); it != object.end() && !it->is_null())
        note.internalOnly = it->get<bool>();
    return note;
}

std::optional<ReleaseVersion> versionOf(const ReleaseNote& note) {
    return ReleaseVersion::parse(note.version.toStdString());
}

} // namespace

std::vector<ReleaseNote> ReleaseNotesCatalog::parse(const QByteArray& bytes) {
    const nlohmann::json file = nlohmann::json::parse(bytes.begin(), bytes.end());
    struct Entry {
        ReleaseNote note;
        std::optional<ReleaseVersion> version;
    };
    std::vector<Entry> entries;
    for (const nlohmann::json& object : file.at("releases").get_ref<const nlohmann::json::array_t&>()) {
        ReleaseNote note = decodeNote(object);
        auto version = versionOf(note);
        entries.push_back({std::move(note), std::move(version)});
    }
    // Newest first; a version that does not read goes after every one that does; equal or
    // unreadable versions keep their order from the file.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (!a.version || !b.version)
            return a.version.has_value() && !b.version.has_value();
        return *a.version > *b.version;
    });
    std::vector<ReleaseNote> notes;
    notes.reserve(entries.size());
    for (Entry& entry : entries)
        notes.push_back(std::move(entry.note));
    return notes;
}

std::vector<ReleaseNote> ReleaseNotesCatalog::visible(std::vector<ReleaseNote> notes, bool internal) {
    if (!internal)
        std::erase_if(notes, [](const ReleaseNote& note) { return note.internalOnly.value_or(false); });
    return notes;
}

std::vector<ReleaseNote> ReleaseNotesCatalog::load(const std::optional<QString>& bundleFolder, bool internal) {
    if (!bundleFolder)
        return {};
    QFile file(QDir(*bundleFolder).filePath(QString::fromLatin1(resourceName)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes || file.error() != QFileDevice::NoError)
        return {};
    try {
        return visible(parse(bytes), internal);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

const std::vector<ReleaseNote>& ReleaseNotesCatalog::all() {
    static const std::vector<ReleaseNote> notes = load(KelvraResources::bundle(), InternalIntegrations::quennmark());
    return notes;
}

std::optional<QString> ReleaseNotesCatalog::runningVersion(const ApplicationBundle& application) {
    if (!application.isInstalled())
        return std::nullopt;
    const auto info = InfoPlist::read(application.infoPlistPath());
    if (!info)
        return std::nullopt;
    auto version = info->text(QStringLiteral("CFBundleShortVersionString"));
    if (!version || version->isEmpty())
        return std::nullopt;
    return version;
}

const std::optional<QString>& ReleaseNotesCatalog::runningVersion() {
    static const std::optional<QString> version = runningVersion(ApplicationBundle::main());
    return version;
}

std::optional<ReleaseNote> ReleaseNotesCatalog::note(const QString& version, const std::vector<ReleaseNote>& notes) {
    const auto wanted = ReleaseVersion::parse(version.toStdString());
    if (!wanted)
        return std::nullopt;
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const ReleaseNote& note) { return versionOf(note) == wanted; });
    if (it == notes.end())
        return std::nullopt;
    return *it;
}

} // namespace kelvra
