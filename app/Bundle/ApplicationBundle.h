#pragma once

#include <QString>

namespace kelvra {

// Where this program was installed from, in the one layout the install writes:
//
//   KelvraIDE.app/                   the installed build (its folder name ends in ".app")
//     Contents/Info.plist            the build's record (stamp, hash, version)
//     bin/KelvraIDE                  the launcher, beside the command-line tools
//     share/kelvra-ide/              the resource folder, which holds the resource bundle
//
// A program run from anywhere else (the build tree, a copied binary) is not an installed build:
// its bundle is the folder of its executable, as a bare executable's is. The update monitor, the
// running version of the release notes and the resource lookup all decide through this type.
class ApplicationBundle final {
public:
    static constexpr const char* installedExtension = "app";
    static constexpr const char* launcherName = "KelvraIDE";

    explicit ApplicationBundle(const QString& executablePath);
    // This process, from its executable's path.
    static const ApplicationBundle& main();

    const QString& executableFolder() const { return m_executableFolder; }
    // The install root when installed, else the executable's folder.
    const QString& bundlePath() const { return m_bundlePath; }
    bool isInstalled() const { return isInstalledBundle(m_bundlePath); }
    // <executable's folder>/../share/kelvra-ide: the installed resource folder, and the same
    // place relative to a bare executable.
    QString resourceFolder() const;
    QString infoPlistPath() const { return infoPlistPath(m_bundlePath); }

    // Whether the folder's name has exactly the extension "app".
    static bool isInstalledBundle(const QString& bundlePath);
    static QString infoPlistPath(const QString& bundlePath);
    static QString launcherPath(const QString& bundlePath);

private:
    QString m_executableFolder;
    QString m_bundlePath;
};

} // namespace kelvra
