#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AI/AIToolCall.h"

namespace kelvra {

// What one function-calling turn of a model gave: its reply text (none when it wrote none) and
// the tool calls it asked for, in its order.
struct AIToolTurn final {
    std::optional<std::string> text;
    std::vector<AIToolCall> toolCalls;

    bool operator==(const AIToolTurn&) const = default;
};

} // namespace kelvra
