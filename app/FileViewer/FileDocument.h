#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

#include "core/Uuid.h"

namespace kelvra {

// One open file of a file-viewer pane: read off the main thread with a size limit and a binary
// test, edited as text, dirty while the text differs from what was last read or saved, and
// written back whole through an atomic replacement. Main thread only.
class FileDocument final : public QObject {
    Q_OBJECT

public:
    struct Status {
        enum class Kind { loading, loaded, binary, error };
        Kind kind = Kind::loading;
        std::string message; // the user-facing text of an error

        static Status loading() { return {}; }
        static Status loaded() { return {Kind::loaded, {}}; }
        static Status binary() { return {Kind::binary, {}}; }
        static Status error(std::string message) { return {Kind::error, std::move(message)}; }
        bool operator==(const Status&) const = default;
    };

    // The outcome of one read.
    struct LoadResult {
        Status status;
        std::string text;
        bool writable = true;
    };

    static constexpr std::uint64_t maxFileBytes = 4'194'304;
    static constexpr std::size_t binaryProbeBytes = 8000;
    static constexpr const char* fileNotFound = "File not found";
    static constexpr const char* fileTooLarge = "File is larger than 4 MB";
    static constexpr const char* notUtf8 = "Not UTF-8 text";
    static constexpr const char* nothingToSave = "Nothing to save";

    // Starts the first read at once; loading until it ends.
    explicit FileDocument(std::string path, QObject* parent = nullptr);

    const Uuid& id() const { return m_id; }
    const std::string& path() const { return m_path; }
    const Status& status() const { return m_status; }
    const std::string& text() const { return m_text; }
    bool isDirty() const { return m_isDirty; }
    const std::optional<int>& pendingFocusLine() const { return m_pendingFocusLine; }
    void setPendingFocusLine(std::optional<int> line);
    // The file was writable when last read.
    bool isWritable() const { return m_isWritable; }

    // Reads the file again, dropping unsaved edits; only the latest of overlapping reads applies.
    void reload();
    // Writes the text; none on success, else the text to show. Only a loaded document saves, and
    // a file the user may not write is left as it is.
    std::optional<std::string> save();
    // Every change of the editor's text.
    void editorTextChanged(std::string text);

    // Blocking; any thread.
    static LoadResult read(const std::string& path);

signals:
    void statusChanged();
    void textChanged();
    void isDirtyChanged();
    void pendingFocusLineChanged();

private:
    void apply(LoadResult result);

    Uuid m_id = Uuid::random();
    std::string m_path;
    Status m_status;
    std::string m_text;
    bool m_isDirty = false;
    std::optional<int> m_pendingFocusLine;
    bool m_isWritable = true;
    std::string m_savedText;
    std::int64_t m_loadGeneration = 0;
};

} // namespace kelvra
