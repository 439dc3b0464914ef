#include "AgentAccounts/AgentAccountProvisioner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "core/DataPaths.h"
#include "core/PrivateDirectory.h"
#include "core/StandardizedPath.h"
#include "core/StoreJson.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 9> kClaudeFolders{
    "skills", "commands", "agents", "plugins", "output-styles", "projects", "file-history", "tasks", "plans"};
constexpr std::array<std::string_view, 4> kClaudeFiles{"settings.json", "CLAUDE.md", "keybindings.json",
                                                       "history.jsonl"};
constexpr std::array<std::string_view, 5> kCodexFolders{"prompts", "skills", "rules", "sessions", "archived_sessions"};
constexpr std::array<std::string_view, 4> kCodexFiles{"config.toml", "AGENTS.md", "hooks.json", "history.jsonl"};

constexpr std::array<const char*, 2> kMergedKeys{"mcpServers", "theme"};
constexpr const char* kOnboardingFlag = "hasCompletedOnboarding";
constexpr std::uint64_t kMaxStateFileBytes = 32 * 1024 * 1024;
constexpr std::uint64_t kMaxLedgerBytes = 1024 * 1024;

std::optional<std::string> realPath(const fs::path& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

bool makeLink(const fs::path& source, const fs::path& target) {
    const std::string destination = standardizedPath(fs::absolute(source).string());
    return ::symlink(destination.c_str(), target.c_str()) == 0;
}

bool isEmptyDirectory(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    return !error && entries == fs::directory_iterator();
}

// Builds the values of the wanted top-level keys of a JSON object and only checks the syntax of
// the rest: a user's state file can be tens of megabytes of project history of which two keys are
// wanted.
class TopLevelKeys final : public nlohmann::json_sax<Json> {
public:
    explicit TopLevelKeys(std::span<const char* const> wanted) : m_wanted(wanted) {}

    Json result = Json::object();

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(std::move(v)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (m_depth == 1) {
            m_keeping = std::find(m_wanted.begin(), m_wanted.end(), name) != m_wanted.end();
            m_key = std::move(name);
        } else if (m_keeping) {
            m_pendingKey = std::move(name);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Puts a finished value where it belongs: under its key at the top, or in the open container.
    Json* place(Json&& v) {
        if (m_depth == 1) {
            if (!m_keeping)
                return nullptr;
            return &(result[m_key] = std::move(v));
        }
        if (!m_keeping)
            return nullptr;
        Json& parent = *m_open.back();
        if (parent.is_object())
            return &(parent[m_pendingKey] = std::move(v));
        parent.push_back(std::move(v));
        return &parent.back();
    }
    bool value(Json&& v) {
        if (m_depth == 0)
            return false; // the top level must be an object
        place(std::move(v));
        return true;
    }
    bool open(Json&& container) {
        if (m_depth == 0 && !container.is_object())
            return false;
        if (m_depth > 0)
            if (Json* placed = place(std::move(container)))
                m_open.push_back(placed);
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        if (m_depth > 0 && m_keeping)
            m_open.pop_back();
        return true;
    }

    std::span<const char* const> m_wanted;
    int m_depth = 0;
    bool m_keeping = false;
    std::string m_key;
    std::string m_pendingKey;
    std::vector<Json*> m_open;
};

std::optional<Json> readObject(const fs::path& file) {
    const auto bytes = DataPaths::readBounded(file, kMaxStateFileBytes);
    if (!bytes)
        return std::nullopt;
    Json object = Json::parse(*bytes, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    return object;
}

// The wanted top-level keys of a file's JSON object; none when it is missing, too large, not JSON
// or not an object.
std::optional<Json> readTopLevelKeys(const fs::path& file, std::span<const char* const> wanted) {
    const auto bytes = DataPaths::readBounded(file, kMaxStateFileBytes);
    if (!bytes)
        return std::nullopt;
    TopLevelKeys reader(wanted);
    if (!Json::sax_parse(*bytes, &reader))
        return std::nullopt;
    return std::move(reader.result);
}

using Ledger = std::map<std::string, std::string>;

Ledger loadLedger(const fs::path& file) {
    Ledger ledger;
    const auto bytes = DataPaths::readBounded(file, kMaxLedgerBytes);
    if (!bytes)
        return ledger;
    const Json root = Json::parse(*bytes, nullptr, false);
    if (!root.is_object() || !root.contains("version") || !root["version"].is_number())
        return ledger;
    const auto keys = root.find("keys");
    if (keys == root.end() || !keys->is_object())
        return ledger;
    for (const auto& [key, text] : keys->items()) {
        if (!text.is_string())
            return {};
        ledger.emplace(key, text.get<std::string>());
    }
    return ledger;
}

void writeLedger(const fs::path& file, const Ledger& ledger) {
    DataPaths::writeAtomically(encodeStoreJson({{"version", 1}, {"keys", ledger}}), file);
}

} // namespace

std::string_view AgentAccountProvisioner::rawValue(Outcome outcome) {
    switch (outcome) {
    case Outcome::linked: return "linked";
    case Outcome::unchanged: return "unchanged";
    case Outcome::merged: return "merged";
    case Outcome::userOwned: return "user-owned";
    case Outcome::absent: return "absent";
    case Outcome::deferred: return "deferred";
    }
    return "";
}

AgentAccountProvisioner AgentAccountProvisioner::standard() {
    return AgentAccountProvisioner(DataPaths::homeDirectory(), DataPaths::configDirectory() / "agent-accounts");
}

void AgentAccountProvisioner::requireInsideRoot(const fs::path& path) const {
    const std::string prefix = std::string(TextTrim::trimmedTrailingSlash(standardizedPath(m_accountsRoot.string()))) + "/";
    const std::string candidate = standardizedPath(path.string());
    if (!candidate.starts_with(prefix) || candidate.size() <= prefix.size())
        throw OutsideAccountsRoot(path);
}

std::map<std::string, AgentAccountProvisioner::Outcome> AgentAccountProvisioner::prepare(const AgentAccount& account) const {
    const fs::path folder(account.directory);
    requireInsideRoot(folder);
    PrivateDirectory::create(folder);

    const fs::path sourceRoot = m_home / homeFolderName(account.kind);
    std::error_code error;
    const bool sourceCounts = fs::is_directory(sourceRoot, error);
    const bool isClaude = account.kind == AgentAccountKind::claude;
    using Names = std::span<const std::string_view>;
    const Names folders = isClaude ? Names(kClaudeFolders) : Names(kCodexFolders);
    const Names files = isClaude ? Names(kClaudeFiles) : Names(kCodexFiles);

    std::map<std::string, Outcome> outcomes;
    for (const std::string_view name : folders)
        outcomes[std::string(name) + "/"] =
            sourceCounts ? linkDirectory(sourceRoot / name, folder / name) : Outcome::absent;
    for (const std::string_view name : files) {
        const fs::path source = sourceRoot / name;
        const bool present = sourceCounts && fs::exists(source, error) && !fs::is_directory(source, error);
        outcomes[std::string(name)] = present ? link(source, folder / name, false) : Outcome::absent;
    }
    return outcomes;
}

AgentAccountProvisioner::Outcome AgentAccountProvisioner::linkDirectory(const fs::path& source,
                                                                        const fs::path& target) const {
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        if (fs::exists(fs::symlink_status(source, error)))
            return Outcome::absent; // a file, or a link to nothing, where the folder belongs
        fs::create_directories(source, error);
        if (error)
            return Outcome::absent;
    }
    return link(source, target, true);
}

AgentAccountProvisioner::Outcome AgentAccountProvisioner::link(const fs::path& source, const fs::path& target,
                                                               bool claimEmptyDirectory) const {
    const auto sourceReal = realPath(source);
    if (!sourceReal)
        return Outcome::absent;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0)
        return makeLink(source, target) ? Outcome::linked : Outcome::userOwned;
    if (S_ISLNK(info.st_mode)) {
        if (const auto targetReal = realPath(target))
            return *targetReal == *sourceReal ? Outcome::unchanged : Outcome::userOwned;
        if (::unlink(target.c_str()) != 0)
            return Outcome::userOwned;
        return makeLink(source, target) ? Outcome::linked : Outcome::userOwned;
    }
    // rmdir refuses a folder that gained an entry since it was listed.
    if (S_ISDIR(info.st_mode) && claimEmptyDirectory && isEmptyDirectory(target) && ::rmdir(target.c_str()) == 0)
        return makeLink(source, target) ? Outcome::linked : Outcome::userOwned;
    return Outcome::userOwned;
}

AgentAccountProvisioner::Outcome AgentAccountProvisioner::mergeSharedState(const AgentAccount& account) const {
    if (account.kind != AgentAccountKind::claude)
        return Outcome::absent;
    const fs::path folder(account.directory);
    requireInsideRoot(folder);

    // The agent's own file: merged into, never created.
    const fs::path accountFile = folder / ".claude.json";
    const auto signature = fileSignature(accountFile);
    if (!signature)
        return Outcome::absent;
    auto accountObject = readObject(accountFile);
    if (!accountObject)
        return Outcome::absent;
    const Json userObject = readTopLevelKeys(m_home / ".claude.json", kMergedKeys).value_or(Json::object());
    const fs::path ledgerFile = folder / ".kelvra-account.json";
    Ledger ledger = loadLedger(ledgerFile);

    bool changed = false;
    for (const char* key : kMergedKeys) {
        const auto userValue = userObject.find(key);
        if (userValue == userObject.end())
            continue;
        const std::string userText = userValue->dump();
        const auto accountValue = accountObject->find(key);
        bool copy = accountValue == accountObject->end();
        if (!copy) {
            const std::string accountText = accountValue->dump();
            if (accountText == userText) {
                ledger[key] = userText;
                continue;
            }
            // Only a value the account still holds from the last copy follows the user's.
            const auto recorded = ledger.find(key);
            copy = recorded != ledger.end() && recorded->second == accountText;
        }
        if (copy) {
            (*accountObject)[key] = *userValue;
            ledger[key] = userText;
            changed = true;
        }
    }
    if (const auto flag = accountObject->find(kOnboardingFlag);
        flag == accountObject->end() || !flag->is_boolean() || !flag->get<bool>()) {
        (*accountObject)[kOnboardingFlag] = true;
        changed = true;
    }

    if (!changed) {
        writeLedger(ledgerFile, ledger);
        return Outcome::unchanged;
    }
    const std::string bytes = accountObject->dump(2);
    if (beforeSecondSignature)
        beforeSecondSignature();
    if (fileSignature(accountFile) != signature)
        return Outcome::deferred;
    DataPaths::writeKeepingMode(bytes, accountFile);
    writeLedger(ledgerFile, ledger);
    return Outcome::merged;
}

std::optional<AgentAccountProvisioner::Signature> AgentAccountProvisioner::fileSignature(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0)
        return std::nullopt;
    char modified[48];
    std::snprintf(modified, sizeof modified, "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                  static_cast<long>(info.st_mtim.tv_nsec));
    return Signature{std::to_string(info.st_ino), std::to_string(info.st_size), modified};
}

} // namespace kelvra
