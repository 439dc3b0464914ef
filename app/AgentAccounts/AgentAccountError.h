#pragma once

#include <stdexcept>
#include <string>

namespace kelvra {

// Why an operation of the accounts model refused or failed; what() is the sentence users see.
// Two errors are equal when their case and payload are.
class AgentAccountError final : public std::runtime_error {
public:
    enum class Kind { duplicateName, cliMissing, couldNotSave, couldNotCreateFolder, emptyName, nameTooLong };

    static constexpr int kMaximumNameLength = 40;

    static AgentAccountError duplicateName(const std::string& name);
    // `agent` is the agent's display name ("Claude Code", "Codex").
    static AgentAccountError cliMissing(const std::string& agent);
    static AgentAccountError couldNotSave(const std::string& detail);
    static AgentAccountError couldNotCreateFolder(const std::string& detail);
    static AgentAccountError emptyName();
    static AgentAccountError nameTooLong();

    Kind kind() const { return m_kind; }
    const std::string& payload() const { return m_payload; }

    bool operator==(const AgentAccountError& other) const {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    AgentAccountError(Kind kind, std::string payload, const std::string& message);

    Kind m_kind;
    std::string m_payload;
};

} // namespace kelvra
