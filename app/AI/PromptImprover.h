#pragma once

#include <optional>

#include "AI/LocalAIProvider.h"

namespace kelvra {

struct AppSettings;

// The application's factory of language-model providers: the provider the settings choose, with
// the environment as fallback. Never fails and never contacts a service; features call it at
// each request so that a change of settings or environment applies to the next one.
class PromptImprover final {
public:
    PromptImprover() = delete;

    // None exactly when isConfigured is false; otherwise an OpenAI-family provider: the user's
    // OpenAI-compatible server for the local back end, the OpenAI API otherwise.
    static std::optional<LocalAIProvider> makeProvider(const AppSettings& settings);
    // Whether the settings, with the environment, give a usable back end (views enable their AI
    // actions by it).
    static bool isConfigured(const AppSettings& settings);
};

} // namespace kelvra
