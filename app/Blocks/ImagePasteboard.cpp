#include "Blocks/ImagePasteboard.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStringList>

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/PrivateDirectory.h"
#include "core/Uuid.h"

namespace kelvra::ImagePasteboard {

namespace fs = std::filesystem;

std::vector<QUrl> imageFileURLs(const QMimeData& data) {
    std::vector<QUrl> result;
    if (!data.hasUrls())
        return result;
    const QMimeDatabase types;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (types.mimeTypeForFile(path).name().startsWith(QLatin1String("image/")))
            result.push_back(QUrl::fromLocalFile(path));
    }
    return result;
}

namespace {

// The image formats a clipboard offers, PNG first.
QStringList imageFormats(const QMimeData& data) {
    QStringList formats;
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("image/")))
            formats.push_back(format);
    formats.sort();
    if (formats.removeAll(QStringLiteral("image/png")) > 0)
        formats.prepend(QStringLiteral("image/png"));
    return formats;
}

QByteArray pngData(const QMimeData& data) {
    const QStringList formats = imageFormats(data);
    if (formats.isEmpty())
        return {};
    if (formats.front() == QLatin1String("image/png")) {
        const QByteArray png = data.data(formats.front());
        if (!png.isEmpty())
            return png;
    }
    for (const QString& format : formats) {
        QImage image;
        if (!image.loadFromData(data.data(format)))
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "PNG"))
            return png;
    }
    return {};
}

std::optional<fs::path> writeBitmapPNG(const QMimeData& data, const fs::path& folder) {
    const QByteArray png = pngData(data);
    if (png.isEmpty())
        return std::nullopt;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const fs::path file = folder / ("pasted-" + Uuid::random().toString().substr(0, 8) + ".png");
        try {
            if (DataPaths::writeExclusively(std::string_view(png.constData(), std::size_t(png.size())), file))
                return file;
        } catch (const FileError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

bool bitmapIsThePayload(const QMimeData& data) {
    if (imageFormats(data).isEmpty())
        return false;
    if (!data.hasText())
        return true;
    const QString trimmed = data.text().trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QChar c : trimmed)
        if (c.isSpace())
            return false;
    for (const char* prefix : {"http://", "https://", "data:image/", "file://"})
        if (trimmed.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QString shellEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const char32_t c : text.toUcs4()) {
        const bool plain = QChar::isLetterOrNumber(c) || c == U'/' || c == U'.' || c == U'_' || c == U'-' || c == U'+';
        if (!plain)
            escaped += QLatin1Char('\\');
        escaped += QString::fromUcs4(&c, 1);
    }
    return escaped;
}

std::optional<fs::path> pastedImagesFolder() {
    fs::path parent;
    if (const auto runtime = PrivateDirectory::ownRuntimeDirectory())
        parent = *runtime;
    else
        parent = DataPaths::configDirectory();
    const fs::path folder = parent / folderName;
    if (PrivateDirectory::prepareOwnedLevel(folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> pathPaste(const QMimeData& data, const std::optional<fs::path>& folder) {
    const std::vector<QUrl> urls = imageFileURLs(data);
    if (!urls.empty()) {
        QStringList paths;
        for (const QUrl& url : urls)
            paths.push_back(shellEscaped(url.toLocalFile()));
        return paths.join(QLatin1Char(' '));
    }
    if (!bitmapIsThePayload(data) || !folder)
        return std::nullopt;
    const auto written = writeBitmapPNG(data, *folder);
    if (!written)
        return std::nullopt;
    return shellEscaped(QString::fromStdString(written->string()));
}

std::optional<QString> pathPaste(const QMimeData& data) {
    if (imageFileURLs(data).empty() && !bitmapIsThePayload(data))
        return std::nullopt; // no folder made for a plain-text paste
    return pathPaste(data, pastedImagesFolder());
}

} // namespace kelvra::ImagePasteboard
