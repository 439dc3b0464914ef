#pragma once

#include <optional>
#include <string>

namespace kelvra {

// What a member is doing right now; derived on demand, never stored. Only `needsInput` carries a
// message (the one the pane's agent tracker gives with its blocked status).
class CrewPresence final {
public:
    enum class Kind { working, idle, needsInput, launching, offline };

    static CrewPresence working() { return CrewPresence(Kind::working); }
    static CrewPresence idle() { return CrewPresence(Kind::idle); }
    static CrewPresence needsInput(std::optional<std::string> message = std::nullopt) {
        return CrewPresence(Kind::needsInput, std::move(message));
    }
    static CrewPresence launching() { return CrewPresence(Kind::launching); }
    static CrewPresence offline() { return CrewPresence(Kind::offline); }

    Kind kind() const { return m_kind; }
    const std::optional<std::string>& message() const { return m_message; }

    bool operator==(const CrewPresence&) const = default;

private:
    explicit CrewPresence(Kind kind, std::optional<std::string> message = std::nullopt)
        : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    std::optional<std::string> m_message;
};

} // namespace kelvra
