#include "FileViewer/FileDocument.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>


#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/Utf8.h"

namespace kelvra {

FileDocument::FileDocument(std::string path, QObject* parent) : QObject(parent), m_path(std::move(path)) {
    reload();
}

void FileDocument::setPendingFocusLine(std::optional<int> line) {
    if (m_pendingFocusLine == line)
        return;
    m_pendingFocusLine = line;
    emit pendingFocusLineChanged();
}

FileDocument::LoadResult FileDocument::read(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return {Status::error(fileNotFound), {}, true};
    auto bytes = DataPaths::readBounded(path, maxFileBytes);
    if (!bytes)
        return {Status::error(fileTooLarge), {}, true};
    const auto probed = bytes->begin() + std::ptrdiff_t(std::min(bytes->size(), binaryProbeBytes));
    if (std::find(bytes->begin(), probed, '\0') != probed)
        return {Status::binary(), {}, true};
    if (!isValidUtf8(*bytes))
        return {Status::error(notUtf8), {}, true};
    return {Status::loaded(), std::move(*bytes), ::access(path.c_str(), W_OK) == 0};
}

void FileDocument::reload() {
    const std::int64_t generation = ++m_loadGeneration;
    if (m_status != Status::loading()) {
        m_status = Status::loading();
        emit statusChanged();
    }
    // The read may end after the document is gone; its result then goes nowhere.
    QtConcurrent::run([path = m_path] { return read(path); })
        .then([self = QPointer<FileDocument>(this), generation](LoadResult result) {
            if (auto* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application,
                    [self, generation, result = std::move(result)]() mutable {
                        if (self && self->m_loadGeneration == generation)
                            self->apply(std::move(result));
                    },
                    Qt::QueuedConnection);
        });
}

void FileDocument::apply(LoadResult result) {
    m_savedText = result.text;
    m_text = std::move(result.text);
    emit textChanged();
    if (m_isDirty) {
        m_isDirty = false;
        emit isDirtyChanged();
    }
    m_isWritable = result.writable;
    m_status = std::move(result.status);
    emit statusChanged();
}

std::optional<std::string> FileDocument::save() {
    if (m_status != Status::loaded())
        return std::string(nothingToSave);
    // The replacement goes through the folder, so it would succeed over a file the user may not
    // write; such a file keeps its content.
    std::error_code error;
    if (std::filesystem::exists(m_path, error) && ::access(m_path.c_str(), W_OK) != 0)
        return std::string(std::strerror(errno));
    try {
        // A project file keeps its permission bits (an executable script stays executable).
        DataPaths::writeKeepingMode(m_text, m_path);
    } catch (const FileError& failure) {
        return std::string(std::strerror(failure.errorNumber()));
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    }
    m_savedText = m_text;
    if (m_isDirty) {
        m_isDirty = false;
        emit isDirtyChanged();
    }
    return std::nullopt;
}

void FileDocument::editorTextChanged(std::string text) {
    m_text = std::move(text);
    emit textChanged();
    const bool dirty = m_text != m_savedText;
    if (dirty != m_isDirty) {
        m_isDirty = dirty;
        emit isDirtyChanged();
    }
}

} // namespace kelvra
