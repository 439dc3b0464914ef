#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "AgentAccounts/AgentAccount.h"

namespace kelvra {

// Makes an account folder behave like the user's own agent setup while its login stays apart:
// links the shared folders and files of ~/.claude or ~/.codex into it, and for Claude Code merges
// a few shared keys of ~/.claude.json into the account's own .claude.json, remembering in a ledger
// what it copied so that a value changed inside the account is never overwritten. Touches nothing
// outside the accounts root but the shared folders it creates in the user's agent folder, and
// never removes what the user or the agent put into an account folder (except a dangling link or
// an empty folder where a shared folder belongs). A value without shared state: the accounts model
// runs it on any thread; agents writing meanwhile are met by atomic writes and a signature check.
class AgentAccountProvisioner final {
public:
    enum class Outcome {
        linked,    // a link was made, or a dangling one replaced
        unchanged, // already linked to the shared entry, or nothing to merge
        merged,    // the account's .claude.json was rewritten
        userOwned, // something that is not our link stands at the target; left alone
        absent,    // nothing to share, or nothing to merge into
        deferred,  // the account's .claude.json changed while merging; nothing written
    };
    static std::string_view rawValue(Outcome outcome);

    // An account folder outside the accounts root: nothing is created, linked, written or removed.
    class OutsideAccountsRoot final : public std::runtime_error {
    public:
        explicit OutsideAccountsRoot(const std::filesystem::path& path)
            : std::runtime_error("outside the accounts root: " + path.string()) {}
    };

    using Signature = std::array<std::string, 3>;

    AgentAccountProvisioner(std::filesystem::path home, std::filesystem::path accountsRoot)
        : m_home(std::move(home)), m_accountsRoot(std::move(accountsRoot)) {}

    // Over the user's home and agent-accounts in the data directory.
    static AgentAccountProvisioner standard();

    const std::filesystem::path& accountsRoot() const { return m_accountsRoot; }

    // Creates the account folder (0700) and links every shared entry into it. Keys: a shared
    // folder's name followed by "/", a shared file's name. Throws OutsideAccountsRoot, or
    // FileError when the folder cannot be made; links never throw.
    std::map<std::string, Outcome> prepare(const AgentAccount& account) const;

    // Copies "mcpServers" and "theme" from ~/.claude.json into the account's .claude.json where
    // the account still holds what was copied last (or nothing), and sets its onboarding flag.
    // absent for a Codex account or before the agent wrote its file. Throws OutsideAccountsRoot,
    // FileError, or nlohmann's error when the merged object cannot be written as JSON.
    Outcome mergeSharedState(const AgentAccount& account) const;

    // Throws OutsideAccountsRoot unless `path` lies strictly inside the accounts root, compared
    // as standardized text: the root itself and a sibling sharing its name's prefix are refused.
    // Symbolic links are not resolved.
    void requireInsideRoot(const std::filesystem::path& path) const;

    // Links a shared folder, creating it in the user's agent folder first when it is missing.
    Outcome linkDirectory(const std::filesystem::path& source, const std::filesystem::path& target) const;

    // The file's identity for change detection: file number, size, modification time; the entry
    // itself (a final link is not followed). None when it cannot be read.
    static std::optional<Signature> fileSignature(const std::filesystem::path& file);

    // Runs in mergeSharedState after the merge is computed and before the account file's signature
    // is read again: where a test stands in for the agent rewriting its file meanwhile.
    std::function<void()> beforeSecondSignature;

private:
    Outcome link(const std::filesystem::path& source, const std::filesystem::path& target,
                 bool claimEmptyDirectory) const;

    std::filesystem::path m_home;
    std::filesystem::path m_accountsRoot;
};

} // namespace kelvra
