#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "AgentAccounts/AgentAccountKind.h"
#include "core/StoreJson.h"
#include "core/Uuid.h"

namespace kelvra {

// The login a kind uses in one pane: an extra account, or the system login (the agent's own
// folder under the home directory). Stored as "system" or the account id's upper-case text.
class AgentAccountSelection final {
public:
    static AgentAccountSelection system() { return AgentAccountSelection(std::nullopt); }
    static AgentAccountSelection account(const Uuid& id) { return AgentAccountSelection(id); }

    // "system" exactly, or a UUID in either case; anything else is none.
    static std::optional<AgentAccountSelection> fromStoredValue(std::string_view text);
    // Pins read from a file: entries with an unknown kind or an invalid stored value are dropped.
    static std::map<AgentAccountKind, AgentAccountSelection>
    pins(const std::map<std::string, std::string>& stored);

    bool isSystem() const { return !m_account.has_value(); }
    const std::optional<Uuid>& accountID() const { return m_account; }
    std::string storedValue() const;

    // Coded as its stored form, a single JSON string. Throws DecodeError "Unknown account
    // selection <text>" for a string that is neither form.
    Json toJson() const;
    static AgentAccountSelection fromJson(const Json& value);

    bool operator==(const AgentAccountSelection&) const = default;

private:
    explicit AgentAccountSelection(std::optional<Uuid> account) : m_account(account) {}

    std::optional<Uuid> m_account;
};

} // namespace kelvra

// system hashes as 0, an account as 1 combined with its id, so the two never share a hash by
// construction of the id alone.
template <>
struct std::hash<kelvra::AgentAccountSelection> {
    std::size_t operator()(const kelvra::AgentAccountSelection& selection) const noexcept;
};
