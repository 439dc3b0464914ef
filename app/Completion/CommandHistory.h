#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// The one history of shell commands run in terminal panes, kept in history.json in the data
// directory: the composer's prefix suggestion and Up/Down walk, and the command palette's search.
// Created by the application model at start (it loads the file at once) and fed by it through
// record() when a pane's command finishes; nothing else changes it. Main thread only.
class CommandHistory final : public QObject {
    Q_OBJECT

public:
    struct Entry {
        Uuid id;
        std::string command; // trimmed, never a second entry of the same text
        std::string workingDirectory;
        Date lastUsed;
        std::int64_t useCount = 1;
        bool operator==(const Entry&) const = default;
    };

    using Clock = std::function<Date()>;

    static constexpr std::size_t maxEntries = 5000;
    static constexpr std::uint64_t maxFileBytes = 1024 * 1024;

    explicit CommandHistory(std::filesystem::path file, Clock now = nullptr, QObject* parent = nullptr);

    // In stored order: new commands at the end, a repeated one updated in place; only the cut to
    // maxEntries reorders it, oldest use first.
    const std::vector<Entry>& entries() const { return m_entries; }

    // One use of `command`; a blank one changes and writes nothing. Writes the file (a failed
    // write is ignored: the next record tries again).
    void record(std::string_view command, std::string_view workingDirectory);

    // The most used (then most recent) command that starts with `prefix` by whole characters
    // and is longer than it; none for the empty prefix.
    std::optional<std::string> suggestion(std::string_view prefix) const;
    // Every command once, most recently used first; cached until the history changes.
    const std::vector<std::string>& navigationList() const;
    // The empty query gives the `limit` most recent entries; any other the entries that fuzzy-match
    // it, best score first, equal scores in stored order.
    std::vector<Entry> search(std::string_view query, std::size_t limit) const;

    // The file's byte form: a bare array of entries in the store format.
    static std::string encode(const std::vector<Entry>& entries);
    // Throws DecodeError unless every object holds all five keys.
    static std::vector<Entry> decode(const std::string& bytes);

signals:
    // The list of entries changed (a record).
    void entriesChanged();

private:
    void load();
    void save();
    // Keeps the encoded file under the read limit by dropping the least recently used entries,
    // so a full history still loads at the next start.
    std::string encodedWithinLimit();

    std::filesystem::path m_file;
    Clock m_now;
    std::vector<Entry> m_entries;
    mutable std::optional<std::vector<std::string>> m_navigationCache;
};

} // namespace kelvra
