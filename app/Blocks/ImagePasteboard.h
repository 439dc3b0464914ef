#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QString>
#include <QUrl>

class QMimeData;

namespace kelvra {

// Lets a paste into a terminal pane carry an image as text a program or agent can take: image
// files on the clipboard paste as their escaped paths; a bitmap that is what the user copied (not
// a rendition of copied text) is written as a PNG into a private folder and its escaped path is
// pasted. Stateless; main thread.
namespace ImagePasteboard {

inline constexpr const char* folderName = "kelvra-pasted-images";

// The text to type for an image paste; none when the clipboard's payload is no image or the
// bitmap could not be saved (the caller then pastes the clipboard's text).
std::optional<QString> pathPaste(const QMimeData& data);
// The same, saving bitmaps into `folder` (none: nowhere to save).
std::optional<QString> pathPaste(const QMimeData& data, const std::optional<std::filesystem::path>& folder);

// file:// URLs whose content is an image, in clipboard order.
std::vector<QUrl> imageFileURLs(const QMimeData& data);
// Whether an image on the clipboard is the payload rather than a rendition of copied text.
bool bitmapIsThePayload(const QMimeData& data);
// Backslash before every character that is not a letter, a digit or one of / . _ - +.
QString shellEscaped(const QString& text);

// "kelvra-pasted-images" in $XDG_RUNTIME_DIR, else in the data directory: made 0700 and refused
// when it is a link or another user's. The temporary directory is shared by every user, who
// could read the screenshots there or claim the folder first.
std::optional<std::filesystem::path> pastedImagesFolder();

} // namespace ImagePasteboard
} // namespace kelvra
