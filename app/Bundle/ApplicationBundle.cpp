#include "Bundle/ApplicationBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kelvra {

ApplicationBundle::ApplicationBundle(const QString& executablePath)
    : m_executableFolder(QFileInfo(executablePath).absolutePath()) {
    const QString root = QDir::cleanPath(m_executableFolder + QStringLiteral("/.."));
    m_bundlePath = isInstalledBundle(root) ? root : m_executableFolder;
}

const ApplicationBundle& ApplicationBundle::main() {
    static const ApplicationBundle bundle(QCoreApplication::instance()
                                              ? QCoreApplication::applicationFilePath()
                                              : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return bundle;
}

QString ApplicationBundle::resourceFolder() const {
    return QDir::cleanPath(m_executableFolder + QStringLiteral("/../share/kelvra-ide"));
}

bool ApplicationBundle::isInstalledBundle(const QString& bundlePath) {
    const QString name = QFileInfo(bundlePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".app" alone is a hidden folder's name, not a name with an extension.
    return dot > 0 && QStringView(name).mid(dot + 1) == QLatin1String(installedExtension);
}

QString ApplicationBundle::infoPlistPath(const QString& bundlePath) {
    return QDir(bundlePath).filePath(QStringLiteral("Contents/Info.plist"));
}

QString ApplicationBundle::launcherPath(const QString& bundlePath) {
    return QDir(bundlePath).filePath(QStringLiteral("bin/") + QLatin1String(launcherName));
}

} // namespace kelvra
