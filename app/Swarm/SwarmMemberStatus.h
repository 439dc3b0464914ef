#pragma once

#include <optional>
#include <string>

namespace kelvra {

// The live status of one participant, computed on demand from its pane; never stored. Only
// `needsYou` carries a message (the one the agent gave with its blocked status).
class SwarmMemberStatus final {
public:
    enum class Kind { needsYou, launching, working, idle, offline };

    static SwarmMemberStatus needsYou(std::optional<std::string> message = std::nullopt) {
        return SwarmMemberStatus(Kind::needsYou, std::move(message));
    }
    static SwarmMemberStatus launching() { return SwarmMemberStatus(Kind::launching); }
    static SwarmMemberStatus working() { return SwarmMemberStatus(Kind::working); }
    static SwarmMemberStatus idle() { return SwarmMemberStatus(Kind::idle); }
    static SwarmMemberStatus offline() { return SwarmMemberStatus(Kind::offline); }

    Kind kind() const { return m_kind; }
    const std::optional<std::string>& message() const { return m_message; }

    bool operator==(const SwarmMemberStatus&) const = default;

private:
    explicit SwarmMemberStatus(Kind kind, std::optional<std::string> message = std::nullopt)
        : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    std::optional<std::string> m_message;
};

} // namespace kelvra
