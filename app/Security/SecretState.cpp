#include "Security/SecretState.h"

namespace kelvra {

SecretState SecretState::found(std::string value) {
    return {Kind::value, std::move(value)};
}

SecretState SecretState::absent() {
    return {Kind::absent, {}};
}

SecretState SecretState::unavailable(std::string reason) {
    return {Kind::unavailable, std::move(reason)};
}

bool SecretState::holds(std::string_view secret) const {
    switch (m_kind) {
    case Kind::value:
        return m_text == secret;
    case Kind::absent:
        return secret.empty();
    case Kind::unavailable:
        break;
    }
    return false;
}

const std::string& SecretState::empty() {
    static const std::string none;
    return none;
}

} // namespace kelvra
