#pragma once

#include "memory-kit/MemoryNote.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvra::memory {

// A refused store operation; what() is the message shown to the agent.
class MemoryStoreError final : public std::runtime_error {
public:
    enum class Kind {
        invalidName,
        alreadyExists,
        notFound,
        emptyBody,
        // A file of that name exists but holds no readable note; create leaves it alone.
        fileExists,
    };

    static MemoryStoreError invalidName(const std::string& name);
    static MemoryStoreError alreadyExists(const MemoryNote& existing);
    static MemoryStoreError notFound(const std::string& name);
    static MemoryStoreError emptyBody();
    static MemoryStoreError fileExists(const std::string& name);

    Kind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    // The note already stored, for alreadyExists.
    const std::optional<MemoryNote>& existing() const { return m_existing; }

private:
    MemoryStoreError(Kind kind, std::string name, std::optional<MemoryNote> existing, const std::string& message);

    Kind m_kind;
    std::string m_name;
    std::optional<MemoryNote> m_existing;
};

// The notes of one scope (a repository's .kelvra/memory, or the global store) as a folder of
// "<name>.md" files plus a generated "INDEX.md". Holds nothing but the folder: every call sees
// the folder as it is on disk, so hand edits show at once. Several memory tools (one per agent)
// may share a folder: create never replaces an existing file, and every write holds an exclusive
// lock on ".memory.lock" in the folder so read-modify-write updates are never lost.
class MemoryNoteStore final {
public:
    struct ScoredNote {
        MemoryNote note;
        int score = 0;
        std::optional<std::string> matchLine;
        bool operator==(const ScoredNote&) const = default;
    };

    explicit MemoryNoteStore(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return m_root; }

    // Creates the folder and missing parents, each 0700. Throws FileError.
    void ensureRoot() const;
    std::optional<std::filesystem::path> noteURL(std::string_view name) const;
    std::optional<MemoryNote> read(std::string_view name) const;
    std::vector<MemoryNote> list() const;
    std::string indexText() const;
    // Throws FileError; does not create the folder.
    void rebuildIndex() const;

    // Throws MemoryStoreError (invalidName, alreadyExists, fileExists) or FileError.
    void create(const MemoryNote& note) const;
    // Keeps an existing note's creation time and stamps `now` as its update. Throws
    // MemoryStoreError (invalidName) or FileError.
    void replace(const MemoryNote& note, Date now) const;
    // Adds a dated "## Update" section. Throws MemoryStoreError (invalidName, notFound,
    // emptyBody) or FileError. Returns the note as written.
    MemoryNote append(std::string_view name, std::string_view body, const std::optional<std::string>& description,
                      Date now) const;

    std::vector<ScoredNote> search(std::string_view query, int limit) const;
    static std::vector<ScoredNote> rank(const std::vector<MemoryNote>& notes, std::string_view query, int limit);

    static constexpr const char* indexFileName = "INDEX.md";
    static constexpr const char* lockFileName = ".memory.lock";

private:
    struct ListedNote {
        std::string fileStem;
        MemoryNote note;
    };
    std::vector<ListedNote> listWithFileNames() const;
    void writeNoteFile(const MemoryNote& note, const std::string& name) const;

    std::filesystem::path m_root;
};

} // namespace kelvra::memory
