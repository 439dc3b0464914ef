#pragma once

#include <string>

namespace kelvra {

// One tool call a model asked for: its call id (echoed back with the result), the tool's name
// and the arguments as the JSON text the model wrote, not yet decoded.
struct AIToolCall final {
    std::string id;
    std::string name;
    std::string arguments;

    bool operator==(const AIToolCall&) const = default;
};

} // namespace kelvra
