#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Agents/CLIAgent.h"
#include "Scheduler/ScheduledTask.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// What was run in terminal panes: shell command lines with their exit codes and durations, and the
// prompts given to coding agents, one list for all panes, kept in pane_command_log.json in the data
// directory for the command history popover. Created by the application model at start and fed
// from each terminal pane's hooks. Saves are debounced (0.4 s) and the last one is written at quit.
// Main thread only.
class PaneCommandLog final : public QObject {
    Q_OBJECT

public:
    enum class Kind { command, prompt };

    struct Entry {
        Uuid id;
        Uuid paneID;
        Kind kind = Kind::command;
        std::string command;
        std::optional<CLIAgent> agent;
        std::string workingDirectory;
        Date ranAt;
        std::optional<std::int32_t> exitCode;
        std::optional<double> duration; // seconds
        bool operator==(const Entry&) const = default;
    };

    // The entries of one pane, or of all panes.
    struct Scope {
        std::optional<Uuid> pane;
        static Scope all() { return {}; }
        static Scope of(Uuid paneID) { return {paneID}; }
    };

    // A byte range [start, end) of a searched text.
    struct Range {
        std::size_t start = 0;
        std::size_t end = 0;
        bool operator==(const Range&) const = default;
    };

    using Clock = std::function<Date()>;

    static constexpr std::uint64_t defaultMaxFileBytes = 8 * 1024 * 1024;
    static constexpr std::size_t maxEntries = 20'000;
    static constexpr std::size_t trimBlock = 1'000;
    static constexpr std::chrono::milliseconds saveDelay{400};
    // A final prompt this soon after the pane's provisional one replaces it.
    static constexpr std::chrono::seconds provisionalWindow{30};

    // Loads the file at once. A file that cannot be used (larger than the cap, unreadable, an
    // entry this build cannot decode) is set aside and a new log starts.
    PaneCommandLog(std::filesystem::path file, std::uint64_t maxFileBytes = defaultMaxFileBytes,
                   std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), Clock now = nullptr,
                   QObject* parent = nullptr);

    // Oldest first.
    const std::vector<Entry>& entries() const { return m_entries; }
    // Newest first, of the scope and of `kind` (both kinds when none).
    std::vector<Entry> entries(Scope scope, std::optional<Kind> kind) const;

    // A prompt given to the pane's agent; blank text records nothing. A final prompt within 30 s of
    // the pane's provisional one (reconstructed from keys) takes its place.
    void recordPrompt(Uuid paneID, std::string_view text, std::optional<CLIAgent> agent,
                      std::string_view workingDirectory, bool isFinal);
    // A command line run in the pane; blank text records nothing.
    void recordCommand(Uuid paneID, std::string_view command, std::string_view workingDirectory, Date ranAt,
                       std::optional<std::int32_t> exitCode, std::optional<double> duration);
    // Completes the pane's newest command when it has no exit code yet.
    void markExit(Uuid paneID, std::int32_t exitCode, Date finishedAt);

    // Writes the file now, first dropping the oldest entries, 1,000 at a time, while the encoding
    // exceeds the cap; a single entry that does not fit writes nothing. A failed write is ignored.
    void saveNow();

    // The lower-cased words of a search text.
    static std::vector<std::string> searchTerms(std::string_view query);
    // The entries whose command holds every term, ignoring case, in the given order.
    static std::vector<Entry> filter(const std::vector<Entry>& entries, std::string_view query);
    // Where the terms occur in `text`, ignoring case, sorted and merged (touching ranges too).
    static std::vector<Range> matchRanges(std::string_view text, std::string_view query);

    // The file's byte form: a bare array of entries in the store format.
    static std::string encode(const std::vector<Entry>& entries);
    // Throws DecodeError on any entry it cannot read (an unknown agent or kind included).
    static std::vector<Entry> decode(const std::string& bytes);

signals:
    // The list of entries changed.
    void entriesChanged();

private:
    void append(Entry entry);
    void changed();

    std::filesystem::path m_file;
    std::uint64_t m_maxFileBytes;
    Clock m_now;
    ScheduledTask m_saveTask;
    std::vector<Entry> m_entries;
    std::unordered_map<Uuid, Uuid> m_provisionalPrompts; // pane -> its replaceable prompt
};

} // namespace kelvra
