#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace kelvra {

// The application the desktop opens a link with: its localized name and its icon. The desktop's
// choice comes from xdg-mime (run through the process runner) for the link's scheme, or for the
// file's MIME type when the link is a local file; the application's desktop entry is then read
// from the XDG application folders. Main thread; the lookup runs a short child process.
struct DefaultBrowserApp final {
    QString name;
    QIcon icon; // null when the entry names none that can be found

    // None when the desktop names no application or its entry cannot be read.
    static std::optional<DefaultBrowserApp> resolve(const QUrl& url);

    // The MIME type the desktop keys the link's handler by; none for a link without a scheme.
    static std::optional<std::string> handlerMimeType(const QUrl& url);
    // The desktop-file id ("firefox.desktop") the desktop assigns to that type.
    static std::optional<std::string> defaultDesktopId(const std::string& mimeType);
    // The application a desktop file describes; none when it is not an application entry.
    static std::optional<DefaultBrowserApp> fromDesktopFile(const std::string& path);
    // The desktop file of an id in the XDG application folders, first match wins.
    static std::optional<std::string> desktopFilePath(const std::string& desktopId);
    // A display name without a trailing ".app".
    static QString displayName(QString name);
};

} // namespace kelvra
