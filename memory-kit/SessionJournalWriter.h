#pragma once

#include "core/IsoDate.h"
#include "memory-kit/SessionFrameDiff.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvra::memory {

struct SessionJournalHeader final {
    std::string paneTitle;
    std::string agentName;
    std::string repoRoot;
    Date startedAt;
};

// Turns the whole-screen snapshots of one terminal pane into a compact journal file: a screen is
// written only when a markedly different one replaces it, lines that scrolled up from the last
// entry are not written twice, and the file is cut to its newer half when it passes 2 MiB. Owned
// by the application's memory model, one per recorded pane, and called from one thread. After
// creation every file failure is silent: a journal that was deleted simply stops growing.
class SessionJournalWriter final {
public:
    static constexpr double archiveSimilarityThreshold = 0.5;
    static constexpr std::uint64_t maxJournalBytes = 2097152;

    // Creates the folder (0700) and replaces the file with the header (0600). Throws FileError.
    SessionJournalWriter(std::filesystem::path fileURL, const SessionJournalHeader& header);

    void observe(std::string_view frameText, Date at);
    void checkpoint(Date at);
    void seal(const std::optional<std::string>& finalFrameText, Date at);

    const std::filesystem::path& fileURL() const { return m_fileURL; }
    bool isSealed() const { return m_sealed; }

private:
    void archive(const SessionFrameDiff::Frame& frame, Date at);
    void append(std::string_view text);
    void enforceSizeCap();

    std::filesystem::path m_fileURL;
    SessionFrameDiff::Frame m_pendingFrame;
    SessionFrameDiff::Frame m_lastArchivedFrame;
    bool m_sealed = false;
};

} // namespace kelvra::memory
