#include "Input/PaneCommandLog.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Completion/UnicodeText.h"
#include "core/FileError.h"
#include "core/StoreFile.h"
#include "core/StoreJson.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra {

namespace {

std::string_view kindName(PaneCommandLog::Kind kind) {
    return kind == PaneCommandLog::Kind::prompt ? "prompt" : "command";
}

PaneCommandLog::Kind kindOf(const Json& object) {
    const auto raw = JsonRead::optionalString(object, "kind");
    if (!raw || *raw == "command")
        return PaneCommandLog::Kind::command;
    if (*raw == "prompt")
        return PaneCommandLog::Kind::prompt;
    throw DecodeError("Cannot initialize Kind from invalid String value " + *raw);
}

bool present(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

// Text from a terminal as the store can write it: trimmed, invalid bytes replaced.
std::string cleaned(std::string_view text) {
    return toValidUtf8(TextTrim::whitespaceAndNewlines(text));
}

// A text lower-cased character by character, with the boundaries of both forms, so a match in
// the lower-cased text maps back to the original bytes.
struct FoldedText {
    std::string text;
    std::vector<std::size_t> foldedBounds;
    std::vector<std::size_t> originalBounds;

    explicit FoldedText(std::string_view original) {
        std::size_t offset = 0;
        for (std::string_view character : UnicodeText::characters(original)) {
            foldedBounds.push_back(text.size());
            originalBounds.push_back(offset);
            text += UnicodeText::lowercased(character);
            offset += character.size();
        }
        foldedBounds.push_back(text.size());
        originalBounds.push_back(offset);
    }

    // The original offset of a folded offset that is a character boundary.
    std::optional<std::size_t> original(std::size_t folded) const {
        const auto found = std::lower_bound(foldedBounds.begin(), foldedBounds.end(), folded);
        if (found == foldedBounds.end() || *found != folded)
            return std::nullopt;
        return originalBounds[std::size_t(found - foldedBounds.begin())];
    }
};

} // namespace

PaneCommandLog::PaneCommandLog(std::filesystem::path file, std::uint64_t maxFileBytes,
                               std::shared_ptr<Scheduler> scheduler, Clock now, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_maxFileBytes(maxFileBytes),
      m_now(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })),
      m_saveTask(std::move(scheduler)) {
    auto loaded = StoreFile::load<std::vector<Entry>>(m_file, m_maxFileBytes, decode, m_now());
    if (loaded.value)
        m_entries = std::move(*loaded.value);
    // The debounced save that waits when the application quits is written, not dropped.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_saveTask.isPending())
                saveNow();
        });
}

std::vector<PaneCommandLog::Entry> PaneCommandLog::entries(Scope scope, std::optional<Kind> kind) const {
    std::vector<Entry> result;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((!kind || it->kind == *kind) && (!scope.pane || it->paneID == *scope.pane))
            result.push_back(*it);
    return result;
}

void PaneCommandLog::recordPrompt(Uuid paneID, std::string_view text, std::optional<CLIAgent> agent,
                                  std::string_view workingDirectory, bool isFinal) {
    const std::string trimmed = cleaned(text);
    if (trimmed.empty())
        return;
    const Date now = m_now();
    if (isFinal) {
        const auto provisional = m_provisionalPrompts.find(paneID);
        if (provisional != m_provisionalPrompts.end()) {
            const Uuid id = provisional->second;
            m_provisionalPrompts.erase(provisional);
            const auto found =
                std::find_if(m_entries.rbegin(), m_entries.rend(), [&](const Entry& entry) { return entry.id == id; });
            if (found != m_entries.rend() && now - found->ranAt < provisionalWindow) {
                found->command = trimmed;
                if (agent)
                    found->agent = agent;
                changed();
                return;
            }
        }
    }
    Entry entry{Uuid::random(), paneID,      Kind::prompt, trimmed, agent, toValidUtf8(workingDirectory),
                now,            std::nullopt, std::nullopt};
    if (!isFinal)
        m_provisionalPrompts[paneID] = entry.id;
    append(std::move(entry));
}

void PaneCommandLog::recordCommand(Uuid paneID, std::string_view command, std::string_view workingDirectory,
                                   Date ranAt, std::optional<std::int32_t> exitCode, std::optional<double> duration) {
    std::string trimmed = cleaned(command);
    if (trimmed.empty())
        return;
    m_provisionalPrompts.erase(paneID);
    append(Entry{Uuid::random(), paneID, Kind::command, std::move(trimmed), std::nullopt,
                 toValidUtf8(workingDirectory), ranAt, exitCode, duration});
}

void PaneCommandLog::markExit(Uuid paneID, std::int32_t exitCode, Date finishedAt) {
    const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(), [&](const Entry& entry) {
        return entry.paneID == paneID && entry.kind == Kind::command;
    });
    if (found == m_entries.rend() || found->exitCode)
        return;
    found->exitCode = exitCode;
    found->duration = std::chrono::duration<double>(finishedAt - found->ranAt).count();
    changed();
}

void PaneCommandLog::saveNow() {
    m_saveTask.cancel();
    std::size_t dropped = 0;
    std::string bytes = encode(m_entries);
    while (bytes.size() > m_maxFileBytes && m_entries.size() - dropped >= 2) {
        dropped += std::min(trimBlock, m_entries.size() - dropped - 1);
        bytes = encode({m_entries.begin() + std::ptrdiff_t(dropped), m_entries.end()});
    }
    if (bytes.size() > m_maxFileBytes)
        return;
    if (dropped > 0) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(dropped));
        emit entriesChanged();
    }
    try {
        DataPaths::writeAtomically(bytes, m_file);
    } catch (const FileError&) {
        // The log in memory stays; the next change writes again.
    }
}

std::vector<std::string> PaneCommandLog::searchTerms(std::string_view query) {
    const std::string lower = UnicodeText::lowercased(query);
    std::vector<std::string> terms;
    std::string term;
    for (std::string_view character : UnicodeText::characters(lower)) {
        if (UnicodeText::isWhiteSpace(UnicodeText::firstCodePoint(character))) {
            if (!term.empty())
                terms.push_back(std::move(term));
            term.clear();
        } else {
            term += character;
        }
    }
    if (!term.empty())
        terms.push_back(std::move(term));
    return terms;
}

std::vector<PaneCommandLog::Entry> PaneCommandLog::filter(const std::vector<Entry>& entries, std::string_view query) {
    const auto terms = searchTerms(query);
    if (terms.empty())
        return entries;
    std::vector<Entry> kept;
    for (const Entry& entry : entries) {
        const std::string command = UnicodeText::lowercased(entry.command);
        if (std::all_of(terms.begin(), terms.end(),
                        [&](const std::string& term) { return command.find(term) != std::string::npos; }))
            kept.push_back(entry);
    }
    return kept;
}

std::vector<PaneCommandLog::Range> PaneCommandLog::matchRanges(std::string_view text, std::string_view query) {
    const auto terms = searchTerms(query);
    std::vector<Range> ranges;
    if (terms.empty() || text.empty())
        return ranges;
    const FoldedText folded(text);
    for (const std::string& term : terms) {
        std::size_t from = 0;
        while (from < folded.text.size()) {
            const std::size_t found = folded.text.find(term, from);
            if (found == std::string::npos)
                break;
            const auto start = folded.original(found);
            const auto end = folded.original(found + term.size());
            if (!start || !end) {
                from = found + 1; // inside a character: not an occurrence of whole characters
                continue;
            }
            ranges.push_back({*start, *end});
            from = found + term.size();
        }
    }
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        if (!merged.empty() && merged.back().end >= range.start)
            merged.back().end = std::max(merged.back().end, range.end);
        else
            merged.push_back(range);
    }
    return merged;
}

std::string PaneCommandLog::encode(const std::vector<Entry>& entries) {
    // Written entry by entry in the store format (keys sorted, as encodeStoreJson would put them):
    // building a document of 20,000 objects first took most of a save.
    if (entries.empty())
        return "[]";
    std::string out = "[";
    out.reserve(entries.size() * 360);
    bool firstEntry = true;
    for (const Entry& entry : entries) {
        out += firstEntry ? "\n  {" : ",\n  {";
        firstEntry = false;
        bool firstField = true;
        const auto key = [&](std::string_view name) {
            out += firstField ? "\n    \"" : ",\n    \"";
            firstField = false;
            out += name;
            out += "\" : ";
        };
        if (entry.agent) {
            key("agent");
            appendStoreJsonString(out, entry.agent->rawValue());
        }
        key("command");
        appendStoreJsonString(out, entry.command);
        if (entry.duration) {
            key("duration");
            out += Json(*entry.duration).dump();
        }
        if (entry.exitCode) {
            key("exitCode");
            out += std::to_string(*entry.exitCode);
        }
        key("id");
        appendStoreJsonString(out, entry.id.toString());
        key("kind");
        appendStoreJsonString(out, kindName(entry.kind));
        key("paneID");
        appendStoreJsonString(out, entry.paneID.toString());
        key("ranAt");
        appendStoreJsonString(out, IsoDate::format(entry.ranAt));
        key("workingDirectory");
        appendStoreJsonString(out, entry.workingDirectory);
        out += "\n  }";
    }
    out += "\n]";
    return out;
}

std::vector<PaneCommandLog::Entry> PaneCommandLog::decode(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (!document.is_array())
        throw DecodeError("Expected an array of command log entries.");
    std::vector<Entry> entries;
    entries.reserve(document.size());
    for (const Json& object : document) {
        Entry entry{present(object, "id") ? JsonRead::uuid(object, "id") : Uuid::random(),
                    JsonRead::uuid(object, "paneID"),
                    kindOf(object),
                    JsonRead::string(object, "command"),
                    std::nullopt,
                    JsonRead::string(object, "workingDirectory"),
                    JsonRead::date(object, "ranAt"),
                    std::nullopt,
                    std::nullopt};
        if (const auto agent = JsonRead::optionalString(object, "agent")) {
            entry.agent = CLIAgent::fromRawValue(*agent);
            if (!entry.agent)
                throw DecodeError("Cannot initialize CLIAgent from invalid String value " + *agent);
        }
        if (present(object, "exitCode"))
            entry.exitCode = JsonRead::int32(object, "exitCode");
        if (present(object, "duration"))
            entry.duration = JsonRead::number(object, "duration");
        entries.push_back(std::move(entry));
    }
    return entries;
}

void PaneCommandLog::append(Entry entry) {
    m_entries.push_back(std::move(entry));
    if (m_entries.size() > maxEntries)
        m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(trimBlock));
    changed();
}

void PaneCommandLog::changed() {
    emit entriesChanged();
    m_saveTask.start(saveDelay, [this] { saveNow(); });
}

} // namespace kelvra

#include "moc_PaneCommandLog.cpp"
