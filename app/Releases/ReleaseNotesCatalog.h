#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "Releases/ReleaseNote.h"

namespace kelvra {

class ApplicationBundle;

// The what's-new notes of the application: "ReleaseNotes.json" of the resource bundle, read once
// per process. A missing or broken file is no error: there are simply no notes.
class ReleaseNotesCatalog final {
public:
    static constexpr const char* resourceName = "ReleaseNotes.json";
    // A notes file larger than this is not read.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    // The visible notes, newest first; computed at first use and then fixed.
    static const std::vector<ReleaseNote>& all();
    // The visible notes of the bundle folder's file; empty without one or when it does not read.
    static std::vector<ReleaseNote> load(const std::optional<QString>& bundleFolder, bool internal);
    // Decodes a notes file and orders it newest first (see the ordering in the source); throws
    // nlohmann::json::exception when the bytes are not a notes file.
    static std::vector<ReleaseNote> parse(const QByteArray& bytes);
    // Leaves out the internal-only notes unless `internal` is true.
    static std::vector<ReleaseNote> visible(std::vector<ReleaseNote> notes, bool internal);

    // The running build's short version, under which its own note is found: none outside an
    // installed build. Read once.
    static const std::optional<QString>& runningVersion();
    static std::optional<QString> runningVersion(const ApplicationBundle& application);

    // The first note, in list order, whose version equals `version` as a ReleaseVersion.
    static std::optional<ReleaseNote> note(const QString& version, const std::vector<ReleaseNote>& notes);
};

} // namespace kelvra
