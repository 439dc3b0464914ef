#include "PaneOverlays/DefaultBrowserApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTextStream>

#include <chrono>
#include <vector>

#include "Process/ProcessRunner.h"
#include "Process/ToolSearchPath.h"

namespace kelvra {

namespace {

using namespace std::chrono_literals;

// The desktop's own answer should come in well under a second; a stuck lookup must not hold the
// dialog for long, and then the generic destination shows.
constexpr auto lookupTimeout = 3s;

QString environmentOr(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString dataHome() { return environmentOr("XDG_DATA_HOME", QDir::homePath() + "/.local/share"); }
QString configHome() { return environmentOr("XDG_CONFIG_HOME", QDir::homePath() + "/.config"); }
QStringList dataDirs() {
    return environmentOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(':', Qt::SkipEmptyParts);
}
QStringList configDirs() { return environmentOr("XDG_CONFIG_DIRS", "/etc/xdg").split(':', Qt::SkipEmptyParts); }

QStringList applicationFolders() {
    QStringList folders{dataHome() + "/applications"};
    for (const QString& dir : dataDirs())
        folders << dir + "/applications";
    return folders;
}

// The key/value lines of one group of a desktop-style file.
std::vector<std::pair<QString, QString>> groupEntries(const QString& path, const QString& group) {
    std::vector<std::pair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream stream(&file);
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inGroup && equals > 0)
            entries.emplace_back(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entries;
}

// A desktop-file id as it may appear in a mimeapps list: a plain file name, nothing that could
// lead out of the application folders.
bool isDesktopId(const QString& id) {
    return id.endsWith(".desktop") && !id.contains('/') && !id.startsWith('.') && id.size() > 8;
}

// What the desktop answers, asked through xdg-mime.
std::optional<QString> askXdgMime(const std::string& executable, const std::string& mimeType) {
    ProcessRunner::Request request;
    request.executable = executable;
    request.arguments = {"query", "default", mimeType};
    request.directory = QDir::homePath().toStdString();
    request.environment = ProcessEnvironment::current();
    request.timeout = lookupTimeout;
    const ProcessRunner::Result result = ProcessRunner::runBlocking(request);
    if (!result.succeeded())
        return std::nullopt;
    const QString id = QString::fromStdString(result.standardOutput).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

// The mimeapps lists in the order the desktop reads them: in each folder, the current desktop's
// own list before the common one.
QStringList mimeAppsLists() {
    QStringList names;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        names << desktop.toLower() + "-mimeapps.list";
    names << "mimeapps.list";
    QStringList folders{configHome()};
    folders << configDirs();
    folders << dataHome() + "/applications";
    for (const QString& dir : dataDirs())
        folders << dir + "/applications";
    QStringList lists;
    for (const QString& folder : folders)
        for (const QString& name : names)
            lists << folder + '/' + name;
    return lists;
}

// The desktop's choice as its mimeapps lists record it.
std::optional<QString> readMimeAppsLists(const std::string& mimeType) {
    const QStringList lists = mimeAppsLists();
    const QString key = QString::fromStdString(mimeType);
    for (const QString& list : lists) {
        for (const auto& [name, value] : groupEntries(list, "Default Applications")) {
            if (name != key)
                continue;
            for (const QString& id : value.split(';', Qt::SkipEmptyParts)) {
                if (isDesktopId(id.trimmed()) && DefaultBrowserApp::desktopFilePath(id.trimmed().toStdString()))
                    return id.trimmed();
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> DefaultBrowserApp::handlerMimeType(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return std::nullopt;
    if (scheme == "file") {
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            return std::nullopt;
        return QMimeDatabase().mimeTypeForFile(path).name().toStdString();
    }
    return "x-scheme-handler/" + scheme.toStdString();
}

std::optional<std::string> DefaultBrowserApp::defaultDesktopId(const std::string& mimeType) {
    // The lists need no process; xdg-mime (a shell script that can take seconds on a busy machine,
    // while the dialog waits) only for desktops that keep the choice elsewhere.
    std::optional<QString> id = readMimeAppsLists(mimeType);
    if (!id)
        if (const auto xdgMime = ToolSearchPath::find("xdg-mime"))
            id = askXdgMime(*xdgMime, mimeType);
    if (!id || !isDesktopId(*id))
        return std::nullopt;
    return id->toStdString();
}

std::optional<std::string> DefaultBrowserApp::desktopFilePath(const std::string& desktopId) {
    const QString id = QString::fromStdString(desktopId);
    if (!isDesktopId(id))
        return std::nullopt;
    // An id with dashes may name a file in a sub-folder ("kde-foo.desktop" is kde/foo.desktop).
    QStringList candidates{id};
    for (qsizetype dash = id.indexOf('-'); dash > 0; dash = id.indexOf('-', dash + 1)) {
        QString nested = id;
        nested[dash] = '/';
        candidates << nested;
    }
    for (const QString& folder : applicationFolders()) {
        for (const QString& candidate : candidates) {
            const QFileInfo file(folder + '/' + candidate);
            if (file.isFile())
                return file.filePath().toStdString();
        }
    }
    return std::nullopt;
}

std::optional<DefaultBrowserApp> DefaultBrowserApp::fromDesktopFile(const std::string& path) {
    const auto entries = groupEntries(QString::fromStdString(path), "Desktop Entry");
    const auto value = [&](const QString& key) -> std::optional<QString> {
        for (const auto& [name, text] : entries) {
            if (name == key)
                return text;
        }
        return std::nullopt;
    };
    if (value("Type").value_or("Application") != "Application")
        return std::nullopt;
    // Name[de_DE], then Name[de], then Name.
    const QString locale = QLocale().name();
    std::optional<QString> name = value("Name[" + locale + "]");
    if (!name)
        name = value("Name[" + locale.section('_', 0, 0) + "]");
    if (!name)
        name = value("Name");
    if (!name || name->isEmpty())
        return std::nullopt;
    DefaultBrowserApp app{displayName(*name), {}};
    if (const auto icon = value("Icon"); icon && !icon->isEmpty()) {
        if (QDir::isAbsolutePath(*icon))
            app.icon = QFileInfo(*icon).isFile() ? QIcon(*icon) : QIcon();
        else
            app.icon = QIcon::fromTheme(*icon);
    }
    return app;
}

QString DefaultBrowserApp::displayName(QString name) {
    if (name.endsWith(".app"))
        name.chop(4);
    return name;
}

std::optional<DefaultBrowserApp> DefaultBrowserApp::resolve(const QUrl& url) {
    const auto mimeType = handlerMimeType(url);
    if (!mimeType)
        return std::nullopt;
    const auto id = defaultDesktopId(*mimeType);
    if (!id)
        return std::nullopt;
    const auto path = desktopFilePath(*id);
    if (!path)
        return std::nullopt;
    return fromDesktopFile(*path);
}

} // namespace kelvra
