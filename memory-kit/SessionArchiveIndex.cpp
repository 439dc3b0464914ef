#include "memory-kit/SessionArchiveIndex.h"

#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"
#include "memory-kit/MemoryText.h"

#include <algorithm>
#include <sys/stat.h>

namespace kelvra::memory::SessionArchiveIndex {

namespace fs = std::filesystem;

namespace {

// Journals are cut near 2 MiB; the bound only guards against a stray huge file.
constexpr std::uint64_t kMaxReadBytes = 64ull * 1024 * 1024;

struct Candidate {
    fs::path journal;
    std::string displayName;
    std::optional<std::string> agentSlug;
};

// Entry names sorted, so equal modification times list in a stable, reproducible order.
std::vector<fs::path> listFolder(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(it->path());
    std::sort(items.begin(), items.end());
    return items;
}

bool isJournalName(const std::string& name) { return name.ends_with(".log"); }

std::string withoutExtension(const std::string& name) { return name.substr(0, name.size() - 4); }

Date modificationTime(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return distantPast();
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                           std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

std::optional<std::string> readUtf8(const fs::path& file) {
    auto bytes = DataPaths::readBounded(file, kMaxReadBytes);
    if (!bytes || !kelvra::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

} // namespace

Date distantPast() { return Date(std::chrono::seconds(-62135596800LL)); }

fs::path summaryURL(const fs::path& journal) {
    fs::path result = journal;
    result.replace_extension(".summary.md");
    return result;
}

std::vector<Entry> recentSessions(const fs::path& folder, int limit) {
    if (limit <= 0)
        return {};
    std::vector<Candidate> candidates;
    for (const auto& item : listFolder(folder)) {
        const std::string name = item.filename().string();
        std::error_code ec;
        const auto status = fs::symlink_status(item, ec);
        if (!ec && fs::is_directory(status)) {
            for (const auto& inner : listFolder(item)) {
                const std::string innerName = inner.filename().string();
                if (isJournalName(innerName))
                    candidates.push_back({inner, name + "/" + withoutExtension(innerName), name});
            }
        } else if (isJournalName(name)) {
            candidates.push_back({item, withoutExtension(name), std::nullopt});
        }
    }
    std::vector<Entry> entries;
    entries.reserve(candidates.size());
    for (auto& candidate : candidates) {
        Entry entry;
        const fs::path summary = summaryURL(candidate.journal);
        std::error_code ec;
        if (fs::exists(summary, ec))
            entry.summaryURL = summary;
        entry.modifiedAt = modificationTime(candidate.journal);
        entry.journalURL = std::move(candidate.journal);
        entry.displayName = std::move(candidate.displayName);
        entry.agentSlug = std::move(candidate.agentSlug);
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modifiedAt > b.modifiedAt; });
    if (entries.size() > std::size_t(limit))
        entries.resize(std::size_t(limit));
    return entries;
}

std::string recallText(const std::vector<Entry>& entries, std::size_t perEntryCap, std::size_t totalCap) {
    std::vector<std::string> blocks;
    std::size_t used = 0;
    for (const auto& entry : entries) {
        std::string body;
        std::optional<std::string> summary = entry.summaryURL ? readUtf8(*entry.summaryURL) : std::nullopt;
        if (summary) {
            body = MemoryText::suffixCharacters(TextTrim::whitespaceAndNewlines(*summary), perEntryCap);
        } else if (auto journal = readUtf8(entry.journalURL)) {
            body = "(raw journal tail \u2014 not yet distilled)\n";
            body += TextTrim::whitespaceAndNewlines(MemoryText::suffixCharacters(*journal, perEntryCap));
        } else {
            continue;
        }
        std::string block = "## Session " + entry.displayName + "\n" + body;
        const std::size_t length = MemoryText::characterCount(block);
        if (used + length > totalCap)
            break;
        used += length;
        blocks.push_back(std::move(block));
    }
    if (blocks.empty())
        return noSessionsText;
    std::string text;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            text += "\n\n";
        text += blocks[i];
    }
    return text;
}

} // namespace kelvra::memory::SessionArchiveIndex
