#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The language-model back end of the application's own AI features: the OpenAI API, or an
// OpenAI-compatible server of the user's (stored as "openai" and "local").
enum class AIBackend { openAI, local };

inline constexpr std::array<AIBackend, 2> allAIBackends{AIBackend::openAI, AIBackend::local};

inline std::string_view rawValue(AIBackend backend) {
    return backend == AIBackend::openAI ? "openai" : "local";
}

inline std::optional<AIBackend> aiBackendFromRawValue(std::string_view raw) {
    if (raw == "openai")
        return AIBackend::openAI;
    if (raw == "local")
        return AIBackend::local;
    return std::nullopt;
}

} // namespace kelvra
