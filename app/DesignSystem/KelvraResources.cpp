#include "DesignSystem/KelvraResources.h"

#include <QDir>
#include <QFileInfo>

#include "Bundle/ApplicationBundle.h"

namespace kelvra {

QStringList KelvraResources::candidateFolders(const ApplicationBundle& application) {
    const QString resources = application.resourceFolder();
    const QStringList places{resources, resources, application.executableFolder(), application.bundlePath(),
                             QDir::cleanPath(application.executableFolder() + QStringLiteral("/.."))};
    QStringList candidates;
    for (const QString& place : places)
        if (!candidates.contains(place))
            candidates.append(place);
    return candidates;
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
    static const std::optional<QString> found = findBundle(candidateFolders(ApplicationBundle::main()));
    return found;
}

} // namespace kelvra
