#pragma once

#include "Security/SecretState.h"

#include <ostream>

namespace kelvra {

// Readable SecretStates in test failures. Test-only: the app never prints a secret.
inline void PrintTo(const SecretState& state, std::ostream* out) {
    switch (state.kind()) {
    case SecretState::Kind::value:
        *out << "found(\"" << state.value() << "\")";
        break;
    case SecretState::Kind::absent:
        *out << "absent";
        break;
    case SecretState::Kind::unavailable:
        *out << "unavailable(\"" << state.reason() << "\")";
        break;
    }
}

} // namespace kelvra
