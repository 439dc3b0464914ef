#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "AgentAccounts/AgentAccountsState.h"
#include "core/StoreFile.h"

namespace kelvra {

// agent_accounts.json in the data directory: {"version": 1, "accounts": [...], "defaults": {...}}.
// A value over the file's location, holding no open file or cache; only the accounts model
// writes through it. A file that cannot be used is moved aside as
// "agent_accounts.json.unreadable-<unix seconds>", never overwritten.
class AgentAccountStore final {
public:
    static constexpr std::int64_t kVersion = 1;
    static constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

    // missing: no file, nothing touched. setAside: the file could not be used; setAsidePath is
    // where it went, none when it could not be moved (it then stays where it was).
    using LoadResult = StoreFile::LoadResult<AgentAccountsState>;

    explicit AgentAccountStore(std::filesystem::path fileURL) : m_fileURL(std::move(fileURL)) {}

    // The store over agent_accounts.json in the data directory.
    static AgentAccountStore standard();

    const std::filesystem::path& fileURL() const { return m_fileURL; }

    // Never throws. `now` names a set-aside file.
    LoadResult load(Date now = std::chrono::system_clock::now()) const;
    // Writes the whole state (mode 0600, replaced in one step), creating the folder. A file at the
    // path that load would refuse is first moved aside, numbered when its name is taken. Throws
    // FileError; the previous file is then intact.
    void save(const AgentAccountsState& state, Date now = std::chrono::system_clock::now()) const;

    static std::string encode(const AgentAccountsState& state);
    // Throws DecodeError for anything load refuses: not JSON, a missing or mistyped key at either
    // level, an unknown kind, an id or date that does not parse, a version other than 1.
    static AgentAccountsState decode(const std::string& bytes);

private:
    std::filesystem::path m_fileURL;
};

} // namespace kelvra
