#pragma once

#include <optional>
#include <string>

namespace kelvra {

// The process environment as the model client reads it: at each call, never cached, values
// never trimmed. A variable is set when present, even with an empty value.
class ModelEnvironment final {
public:
    ModelEnvironment() = delete;

    // The value when the variable is set.
    static std::optional<std::string> value(const char* name);
    static bool isSetAndNotEmpty(const char* name);
    // Set to one of the words "1", "true", "yes", "on", in any case.
    static bool truthy(const char* name);
};

} // namespace kelvra
