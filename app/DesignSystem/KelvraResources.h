#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvra {

class ApplicationBundle;

// The application's resource bundle: the folder "KelvraIDE_KelvraIDE.bundle" that ships the
// program's own resource files (the film-grain tile among them). Found once per process; every
// reader of a shipped resource copes with its absence.
class KelvraResources final {
public:
    static constexpr const char* bundleName = "KelvraIDE_KelvraIDE.bundle";

    // The bundle folder, or nothing; computed at first use and kept even when absent.
    static const std::optional<QString>& bundle();

    // Where an installed or a build-tree program may keep its bundle, in search order: the
    // resource folder (standing for the main bundle's and for the code's bundle's, which are one
    // here), the executable's folder, the application bundle and the executable's parent folder.
    // A folder already listed is not listed again.
    static QStringList candidateFolders(const ApplicationBundle& application);
    // The first candidate under which the bundle exists as a folder, or nothing.
    static std::optional<QString> findBundle(const QStringList& candidates);
};

} // namespace kelvra
