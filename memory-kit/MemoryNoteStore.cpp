#include "memory-kit/MemoryNoteStore.h"

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/PrivateDirectory.h"
#include "core/StandardizedPath.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"
#include "memory-kit/MemoryPaths.h"
#include "memory-kit/MemoryText.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelvra::memory {

namespace fs = std::filesystem;

namespace {

// Notes are meant to be short; the bound only keeps a stray huge file from exhausting memory.
constexpr std::uint64_t kMaxNoteBytes = 64ull * 1024 * 1024;

std::optional<std::string> readUtf8(const fs::path& file) {
    auto bytes = DataPaths::readBounded(file, kMaxNoteBytes);
    if (!bytes || !kelvra::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

// Serialises writers of one store folder across processes for the life of the object.
class FolderLock final {
public:
    explicit FolderLock(const fs::path& folder) {
        const fs::path file = folder / MemoryNoteStore::lockFileName;
        m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            throw FileError("lock", file, errno);
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(m_fd);
                throw FileError("lock", file, error);
            }
        }
    }
    ~FolderLock() { ::close(m_fd); } // closing releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

MemoryStoreError::MemoryStoreError(Kind kind, std::string name, std::optional<MemoryNote> existing,
                                   const std::string& message)
    : std::runtime_error(message), m_kind(kind), m_name(std::move(name)), m_existing(std::move(existing)) {}

MemoryStoreError MemoryStoreError::invalidName(const std::string& name) {
    return {Kind::invalidName, name, std::nullopt,
            "Invalid memory name \"" + name + "\" \u2014 use kebab-case (a-z, 0-9, dashes), max 64 chars."};
}

MemoryStoreError MemoryStoreError::alreadyExists(const MemoryNote& existing) {
    return {Kind::alreadyExists, existing.name, existing,
            "A memory named \"" + existing.name + "\" already exists."};
}

MemoryStoreError MemoryStoreError::notFound(const std::string& name) {
    return {Kind::notFound, name, std::nullopt, "No memory named \"" + name + "\"."};
}

MemoryStoreError MemoryStoreError::emptyBody() {
    return {Kind::emptyBody, {}, std::nullopt, "Nothing to append \u2014 the body is empty."};
}

MemoryStoreError MemoryStoreError::fileExists(const std::string& name) {
    return {Kind::fileExists, name, std::nullopt,
            "A file named \"" + name + ".md\" already exists in the memory folder but is not a readable memory; "
            "it was left untouched."};
}

MemoryNoteStore::MemoryNoteStore(const fs::path& root) {
    std::error_code ec;
    const fs::path absolute = root.is_absolute() ? root : fs::absolute(root, ec);
    m_root = fs::path(standardizedPath((ec ? root : absolute).string()));
}

void MemoryNoteStore::ensureRoot() const { PrivateDirectory::create(m_root); }

std::optional<fs::path> MemoryNoteStore::noteURL(std::string_view name) const {
    if (!MemoryPaths::isValidSlug(name))
        return std::nullopt;
    return m_root / (std::string(name) + ".md");
}

std::optional<MemoryNote> MemoryNoteStore::read(std::string_view name) const {
    const auto file = noteURL(name);
    if (!file)
        return std::nullopt;
    const auto text = readUtf8(*file);
    if (!text)
        return std::nullopt;
    return MemoryNote::parse(*text, name);
}

std::vector<MemoryNote> MemoryNoteStore::list() const {
    std::vector<MemoryNote> notes;
    for (auto& listed : listWithFileNames())
        notes.push_back(std::move(listed.note));
    return notes;
}

std::vector<MemoryNoteStore::ListedNote> MemoryNoteStore::listWithFileNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (entry.extension() == ".md" && entry.filename() != indexFileName)
            names.push_back(entry.filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<ListedNote> notes;
    for (const auto& fileName : names) {
        const auto text = readUtf8(m_root / fileName);
        if (!text)
            continue;
        std::string stem = fs::path(fileName).stem().string();
        if (auto note = MemoryNote::parse(*text, stem))
            notes.push_back({std::move(stem), std::move(*note)});
    }
    return notes;
}

std::string MemoryNoteStore::indexText() const {
    const auto notes = listWithFileNames();
    if (notes.empty())
        return "No memories yet.";
    std::string text = "# Memory index";
    for (const auto& [stem, note] : notes) {
        const std::string summary =
            note.description.empty() ? std::string(MemoryNote::rawValue(note.type)) : note.description;
        // Linked by file name, so every link opens even when a header names the note otherwise.
        text += "\n- [" + note.name + "](" + stem + ".md) \u2014 " + summary;
    }
    return text;
}

void MemoryNoteStore::rebuildIndex() const { DataPaths::writeAtomically(indexText(), m_root / indexFileName); }

void MemoryNoteStore::writeNoteFile(const MemoryNote& note, const std::string& name) const {
    DataPaths::writeAtomically(note.fileText(), m_root / (name + ".md"));
    rebuildIndex();
}

void MemoryNoteStore::create(const MemoryNote& note) const {
    if (!MemoryPaths::isValidSlug(note.name))
        throw MemoryStoreError::invalidName(note.name);
    if (auto existing = read(note.name))
        throw MemoryStoreError::alreadyExists(*existing);
    ensureRoot();
    FolderLock lock(m_root);
    if (!DataPaths::writeExclusively(note.fileText(), *noteURL(note.name))) {
        if (auto existing = read(note.name))
            throw MemoryStoreError::alreadyExists(*existing);
        throw MemoryStoreError::fileExists(note.name);
    }
    rebuildIndex();
}

void MemoryNoteStore::replace(const MemoryNote& note, Date now) const {
    if (!MemoryPaths::isValidSlug(note.name))
        throw MemoryStoreError::invalidName(note.name);
    ensureRoot();
    FolderLock lock(m_root);
    MemoryNote written = note;
    if (auto existing = read(note.name)) {
        written.created = existing->created;
        written.updated = now;
    }
    writeNoteFile(written, note.name);
}

MemoryNote MemoryNoteStore::append(std::string_view name, std::string_view body,
                                   const std::optional<std::string>& description, Date now) const {
    if (!MemoryPaths::isValidSlug(name))
        throw MemoryStoreError::invalidName(std::string(name));
    if (!read(name))
        throw MemoryStoreError::notFound(std::string(name));
    const std::string_view addition = TextTrim::whitespaceAndNewlines(body);
    if (addition.empty())
        throw MemoryStoreError::emptyBody();

    ensureRoot();
    FolderLock lock(m_root);
    // Read again under the lock: another tool may have appended since the check above.
    auto note = read(name);
    if (!note)
        throw MemoryStoreError::notFound(std::string(name));
    const std::string heading = "## Update " + MemoryNote::dayString(now);
    if (note->body.empty())
        note->body = heading + "\n\n" + std::string(addition);
    else
        note->body += "\n\n" + heading + "\n\n" + std::string(addition);
    if (description) {
        const std::string_view trimmed = TextTrim::whitespaceAndNewlines(*description);
        if (!trimmed.empty())
            note->description = std::string(trimmed);
    }
    note->updated = now;
    writeNoteFile(*note, std::string(name));
    return *note;
}

std::vector<MemoryNoteStore::ScoredNote> MemoryNoteStore::search(std::string_view query, int limit) const {
    return rank(list(), query, limit);
}

std::vector<MemoryNoteStore::ScoredNote> MemoryNoteStore::rank(const std::vector<MemoryNote>& notes,
                                                               std::string_view query, int limit) {
    std::vector<std::string> terms;
    for (auto& word : MemoryText::wordsOfLettersMarksNumbers(MemoryText::lowercased(query)))
        if (MemoryText::characterCount(word) >= 2)
            terms.push_back(std::move(word));
    if (terms.empty() || limit <= 0)
        return {};

    std::vector<ScoredNote> hits;
    for (const auto& note : notes) {
        const std::string name = MemoryText::lowercased(note.name);
        const std::string description = MemoryText::lowercased(note.description);
        const std::string body = MemoryText::lowercased(note.body);
        int score = 0;
        std::optional<std::string> matchLine;
        for (const auto& term : terms) {
            if (name.find(term) != std::string::npos)
                score += 4;
            if (description.find(term) != std::string::npos)
                score += 3;
            if (body.find(term) == std::string::npos)
                continue;
            score += 1;
            if (matchLine)
                continue;
            std::string_view rest = note.body;
            while (true) {
                const auto end = rest.find('\n');
                const std::string_view line = rest.substr(0, end);
                if (MemoryText::lowercased(line).find(term) != std::string::npos) {
                    matchLine = std::string(TextTrim::spacesAndTabs(line));
                    break;
                }
                if (end == std::string_view::npos)
                    break;
                rest.remove_prefix(end + 1);
            }
        }
        if (score >= 1)
            hits.push_back({note, score, std::move(matchLine)});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const ScoredNote& a, const ScoredNote& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.note.name < b.note.name;
    });
    if (hits.size() > std::size_t(limit))
        hits.resize(std::size_t(limit));
    return hits;
}

} // namespace kelvra::memory
