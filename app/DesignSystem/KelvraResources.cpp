#include "DesignSystem/KelvraResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kelvra {

QStringList KelvraResources::candidateFolders(const QString& executableDir) {
    if (executableDir.isEmpty())
        return {};
    const QDir dir(executableDir);
    return {QDir::cleanPath(dir.filePath(QStringLiteral("../share/kelvra-ide"))), QDir::cleanPath(executableDir),
            QDir::cleanPath(dir.filePath(QStringLiteral("..")))};
}

std::optional<QString> KelvraResources::findBundle(const QStringList& candidates) {
    for (const QString& candidate : candidates) {
        const QString path = QDir(candidate).filePath(QString::fromLatin1(bundleName));
        // Something of that name that is not a folder cannot be opened as a bundle: keep looking.
        if (QFileInfo(path).isDir())
            return path;
    }
    return std::nullopt;
}

const std::optional<QString>& KelvraResources::bundle() {
    static const std::optional<QString> found = [] {
        const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        return findBundle(candidateFolders(dir));
    }();
    return found;
}

} // namespace kelvra
