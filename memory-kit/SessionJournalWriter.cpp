#include "memory-kit/SessionJournalWriter.h"

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/PrivateDirectory.h"
#include "core/Utf8.h"
#include "core/WriteFully.h"
#include "memory-kit/MemoryNote.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra::memory {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSizeCapMarker = "\n[\u2026older journal content dropped to stay within the size cap]\n";

} // namespace

SessionJournalWriter::SessionJournalWriter(fs::path fileURL, const SessionJournalHeader& header)
    : m_fileURL(std::move(fileURL)) {
    PrivateDirectory::create(m_fileURL.parent_path());
    const std::string text = "=== Kelvra session journal v1\npane: " + header.paneTitle +
                             "\nagent: " + header.agentName + "\nrepo: " + header.repoRoot +
                             "\nstarted: " + MemoryNote::isoString(header.startedAt) + "\n===\n";
    DataPaths::writeAtomically(text, m_fileURL);
}

void SessionJournalWriter::observe(std::string_view frameText, Date at) {
    if (m_sealed)
        return;
    auto frame = SessionFrameDiff::frameLines(frameText);
    if (frame.empty() || frame == m_pendingFrame)
        return;
    if (!m_pendingFrame.empty() &&
        SessionFrameDiff::similarity(m_pendingFrame, frame) < archiveSimilarityThreshold)
        archive(m_pendingFrame, at);
    m_pendingFrame = std::move(frame);
}

void SessionJournalWriter::checkpoint(Date at) {
    if (!m_sealed && !m_pendingFrame.empty())
        archive(m_pendingFrame, at);
}

void SessionJournalWriter::seal(const std::optional<std::string>& finalFrameText, Date at) {
    if (m_sealed)
        return;
    if (finalFrameText)
        observe(*finalFrameText, at);
    if (!m_pendingFrame.empty())
        archive(m_pendingFrame, at);
    append("\n=== sealed " + MemoryNote::isoString(at) + " ===\n");
    m_sealed = true;
}

void SessionJournalWriter::archive(const SessionFrameDiff::Frame& frame, Date at) {
    auto trimmed = SessionFrameDiff::overlapTrim(m_lastArchivedFrame, frame);
    m_lastArchivedFrame = frame;
    if (trimmed.empty())
        return;
    std::string entry = "\n[" + MemoryNote::isoString(at) + "]\n";
    for (const auto& line : trimmed) {
        entry += line;
        entry += '\n';
    }
    append(entry);
    enforceSizeCap();
}

void SessionJournalWriter::append(std::string_view text) {
    // No O_CREAT: a journal removed behind our back stays removed.
    const int fd = ::open(m_fileURL.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    writeFully(fd, text); // a journal line that cannot be written is lost, not fatal
    ::close(fd);
}

void SessionJournalWriter::enforceSizeCap() {
    struct stat info {};
    if (::stat(m_fileURL.c_str(), &info) != 0 || std::uint64_t(info.st_size) <= maxJournalBytes)
        return;
    // Room for a journal that grew a little past the cap since the size was read.
    const auto text = DataPaths::readBounded(m_fileURL, maxJournalBytes * 4);
    if (!text || !kelvra::isValidUtf8(*text))
        return;
    const std::string_view all = *text;
    const auto headerEnd = all.find("\n===\n");
    const std::size_t split = headerEnd == std::string_view::npos ? 0 : headerEnd + 5;
    const std::string_view body = all.substr(split);

    // The text is valid UTF-8, so every byte that is not a continuation byte starts a scalar.
    const auto startsScalar = [](unsigned char c) { return (c & 0xC0) != 0x80; };
    std::size_t scalars = 0;
    std::size_t i = 0;
    for (; i + 8 <= body.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, body.data() + i, 8);
        // A continuation byte has its top bit set and the next one clear.
        scalars += 8 - std::size_t(std::popcount(word & ~(word << 1) & 0x8080808080808080ull));
    }
    for (; i < body.size(); ++i)
        scalars += startsScalar(static_cast<unsigned char>(body[i]));
    const std::size_t dropScalars = scalars - scalars / 2;
    std::size_t cut = 0;
    for (std::size_t seen = 0; cut < body.size(); ++cut) {
        if (startsScalar(static_cast<unsigned char>(body[cut])) && seen++ == dropScalars)
            break;
    }
    std::string rewritten(all.substr(0, split));
    rewritten += kSizeCapMarker;
    rewritten += body.substr(cut);
    try {
        // Goes through a temporary file created 0600, so the journal is never readable by others.
        DataPaths::writeAtomically(rewritten, m_fileURL);
    } catch (const FileError&) {
    }
}

} // namespace kelvra::memory
