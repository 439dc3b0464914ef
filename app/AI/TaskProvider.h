#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The API family a language-model provider speaks: OpenAI-compatible chat completions, or
// Anthropic Messages. Its raw value is its text and JSON form.
enum class TaskProvider { openAI, anthropic };

inline constexpr std::array<TaskProvider, 2> allTaskProviders{TaskProvider::openAI, TaskProvider::anthropic};

inline std::string_view rawValue(TaskProvider provider) {
    return provider == TaskProvider::openAI ? "openai" : "anthropic";
}

inline std::optional<TaskProvider> taskProviderFromRawValue(std::string_view raw) {
    for (TaskProvider provider : allTaskProviders)
        if (rawValue(provider) == raw)
            return provider;
    return std::nullopt;
}

} // namespace kelvra
