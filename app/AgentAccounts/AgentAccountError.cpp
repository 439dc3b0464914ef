#include "AgentAccounts/AgentAccountError.h"

namespace kelvra {

AgentAccountError::AgentAccountError(Kind kind, std::string payload, const std::string& message)
    : std::runtime_error(message), m_kind(kind), m_payload(std::move(payload)) {}

AgentAccountError AgentAccountError::duplicateName(const std::string& name) {
    return {Kind::duplicateName, name, "There is already an account named \u201c" + name + "\u201d."};
}

AgentAccountError AgentAccountError::cliMissing(const std::string& agent) {
    return {Kind::cliMissing, agent, agent + " isn't installed \u2014 install it from Settings \u25b8 Setup first."};
}

AgentAccountError AgentAccountError::couldNotSave(const std::string& detail) {
    return {Kind::couldNotSave, detail, "Couldn't save accounts: " + detail};
}

AgentAccountError AgentAccountError::couldNotCreateFolder(const std::string& detail) {
    return {Kind::couldNotCreateFolder, detail, "Couldn't create the account folder: " + detail};
}

AgentAccountError AgentAccountError::emptyName() {
    return {Kind::emptyName, {}, "Give the account a name."};
}

AgentAccountError AgentAccountError::nameTooLong() {
    return {Kind::nameTooLong, {}, "Keep the name under " + std::to_string(kMaximumNameLength) + " characters."};
}

} // namespace kelvra
