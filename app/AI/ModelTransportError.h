#pragma once

#include <stdexcept>

namespace kelvra {

// A language-model request that never got an HTTP answer (refused connection, time-out, TLS
// failure); what() is the network layer's own description.
class ModelTransportError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvra
