#pragma once

#include <exception>
#include <string>

namespace kelvra::crew {

// The failure of the crew socket layer. It carries no user-facing text: the transport words
// failures for the agent, and logs show `description()` ("bindFailed(98)").
class CrewSocketError final : public std::exception {
public:
    enum class Kind { socketFailed, bindFailed, connectFailed, pathTooLong, timedOut, closed, malformed };

    explicit CrewSocketError(Kind kind, int code = 0);

    Kind kind() const { return m_kind; }
    // The system error number of socketFailed, bindFailed and connectFailed; 0 otherwise.
    int code() const { return m_code; }
    std::string description() const;
    const char* what() const noexcept override { return m_description.c_str(); }

    bool operator==(const CrewSocketError& other) const { return m_kind == other.m_kind && m_code == other.m_code; }

private:
    Kind m_kind;
    int m_code;
    std::string m_description;
};

} // namespace kelvra::crew
