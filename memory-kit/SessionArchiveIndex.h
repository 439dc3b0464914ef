#pragma once

#include "core/IsoDate.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::memory {

// Finds the recorded sessions of one repository (journals and the briefings distilled beside
// them) and turns them into the recall text an agent reads. Serves the memory tool's
// session_recall and the application's memory model. Stateless; failures only shrink results.
namespace SessionArchiveIndex {

struct Entry {
    std::filesystem::path journalURL;
    std::optional<std::filesystem::path> summaryURL;
    Date modifiedAt;
    std::string displayName;
    std::optional<std::string> agentSlug;
    bool operator==(const Entry&) const = default;
};

// The time given to journals whose modification time cannot be read (0001-01-01).
Date distantPast();

// "x.log" -> "x.summary.md" beside it.
std::filesystem::path summaryURL(const std::filesystem::path& journal);

// Journals directly in `folder` and one level of agent folders below it, newest first.
std::vector<Entry> recentSessions(const std::filesystem::path& folder, int limit);

// One "## Session <name>" block per entry (its briefing, else the journal's tail), until the
// total cap would be passed; caps count user-perceived characters.
std::string recallText(const std::vector<Entry>& entries, std::size_t perEntryCap, std::size_t totalCap);

inline constexpr const char* noSessionsText = "No recorded sessions for this repository yet.";

} // namespace SessionArchiveIndex
} // namespace kelvra::memory
