#include "Completion/CommandHistory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

#include "Completion/FuzzyMatch.h"
#include "Completion/UnicodeText.h"
#include "core/FileError.h"
#include "core/StoreFile.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra {

namespace {

void sortByLastUse(std::vector<CommandHistory::Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
}

std::vector<CommandHistory::Entry> mostRecentFirst(const std::vector<CommandHistory::Entry>& entries) {
    std::vector<CommandHistory::Entry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.lastUsed > b.lastUsed; });
    return sorted;
}

} // namespace

CommandHistory::CommandHistory(std::filesystem::path file, Clock now, QObject* parent)
    : QObject(parent), m_file(std::move(file)),
      m_now(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })) {
    load();
}

void CommandHistory::record(std::string_view command, std::string_view workingDirectory) {
    // Invalid bytes from a terminal would make the file unreadable; they are replaced.
    const std::string trimmed = toValidUtf8(TextTrim::whitespaceAndNewlines(command));
    if (trimmed.empty())
        return;
    const Date now = m_now();
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.command == trimmed; });
    if (found != m_entries.end()) {
        found->lastUsed = now;
        found->useCount += 1;
        found->workingDirectory = toValidUtf8(workingDirectory);
    } else {
        m_entries.push_back(Entry{Uuid::random(), trimmed, toValidUtf8(workingDirectory), now, 1});
    }
    if (m_entries.size() > maxEntries) {
        sortByLastUse(m_entries);
        m_entries.erase(m_entries.begin(), m_entries.end() - std::ptrdiff_t(maxEntries));
    }
    m_navigationCache.reset();
    save();
    emit entriesChanged();
}

std::optional<std::string> CommandHistory::suggestion(std::string_view prefix) const {
    if (prefix.empty())
        return std::nullopt;
    const Entry* best = nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.command.size() == prefix.size() || !UnicodeText::startsWithCharacters(entry.command, prefix))
            continue;
        if (!best || entry.useCount > best->useCount ||
            (entry.useCount == best->useCount && entry.lastUsed > best->lastUsed))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return best->command;
}

const std::vector<std::string>& CommandHistory::navigationList() const {
    if (!m_navigationCache) {
        std::vector<std::string> commands;
        commands.reserve(m_entries.size());
        for (const Entry& entry : mostRecentFirst(m_entries))
            commands.push_back(entry.command);
        m_navigationCache = std::move(commands);
    }
    return *m_navigationCache;
}

std::vector<CommandHistory::Entry> CommandHistory::search(std::string_view query, std::size_t limit) const {
    std::vector<Entry> result;
    if (query.empty()) {
        result = mostRecentFirst(m_entries);
        result.resize(std::min(limit, result.size()));
        return result;
    }
    std::vector<std::string_view> commands;
    commands.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        commands.push_back(entry.command);
    for (std::size_t index : FuzzyMatch::ranked(query, commands, limit))
        result.push_back(m_entries[index]);
    return result;
}

std::string CommandHistory::encode(const std::vector<Entry>& entries) {
    Json document = Json::array();
    for (const Entry& entry : entries)
        document.push_back(Json{{"command", entry.command},
                                {"id", entry.id.toString()},
                                {"lastUsed", IsoDate::format(entry.lastUsed)},
                                {"useCount", entry.useCount},
                                {"workingDirectory", entry.workingDirectory}});
    return encodeStoreJson(document);
}

std::vector<CommandHistory::Entry> CommandHistory::decode(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    if (!document.is_array())
        throw DecodeError("Expected an array of history entries.");
    std::vector<Entry> entries;
    entries.reserve(document.size());
    for (const Json& object : document) {
        if (!object.is_object())
            throw DecodeError("Expected a history entry object.");
        entries.push_back(Entry{JsonRead::uuid(object, "id"), JsonRead::string(object, "command"),
                                JsonRead::string(object, "workingDirectory"), JsonRead::date(object, "lastUsed"),
                                JsonRead::integer(object, "useCount")});
    }
    return entries;
}

void CommandHistory::load() {
    // A file that exists but cannot be used is set aside, so the next record cannot overwrite it.
    auto loaded = StoreFile::load<std::vector<Entry>>(m_file, maxFileBytes, decode, m_now());
    if (!loaded.value)
        return;
    m_entries = std::move(*loaded.value);
    m_navigationCache.reset();
}

void CommandHistory::save() {
    try {
        DataPaths::writeAtomically(encodedWithinLimit(), m_file);
    } catch (const FileError&) {
        // The history in memory stays; the next record writes again.
    }
}

std::string CommandHistory::encodedWithinLimit() {
    std::string bytes = encode(m_entries);
    if (bytes.size() <= maxFileBytes)
        return bytes;
    sortByLastUse(m_entries);
    // The smallest number of oldest entries whose removal makes the rest fit: fewer entries never
    // encode longer, so a binary search finds it.
    std::size_t fits = m_entries.size();
    std::size_t tooFew = 0;
    std::string fitting = encode({});
    while (tooFew + 1 < fits) {
        const std::size_t dropped = tooFew + (fits - tooFew) / 2;
        std::string candidate = encode({m_entries.begin() + std::ptrdiff_t(dropped), m_entries.end()});
        if (candidate.size() <= maxFileBytes) {
            fits = dropped;
            fitting = std::move(candidate);
        } else {
            tooFew = dropped;
        }
    }
    m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(fits));
    return fitting;
}

} // namespace kelvra

#include "moc_CommandHistory.cpp"
