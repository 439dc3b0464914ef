#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUrl>
#include <QCoro/QCoroTask>

#include "AI/AIChatMessage.h"
#include "AI/TaskProvider.h"

namespace kelvra {

// One configured language-model back end: its API family, base URL, model and optional key.
// The one client every feature asks a model through. An immutable value, made when needed from
// the settings (PromptImprover::makeProvider) or the environment (fromEnvironment), never
// cached; its requests may run side by side on any thread with an event loop, and each request
// carries its own copy of the provider.
//
// Requests throw ProviderError (a reply that cannot be used, with the text users see),
// ModelTransportError (no HTTP answer) or the JSON parser's error (a body that is not JSON).
struct LocalAIProvider final {
    TaskProvider provider = TaskProvider::openAI;
    std::string baseURL;
    std::string model;
    // Counts only when not empty; sent as it is, never trimmed here.
    std::optional<std::string> apiKey;

    static constexpr const char* kOpenAIBaseURL = "https://api.openai.com/v1";
    static constexpr const char* kAnthropicBaseURL = "https://api.anthropic.com";
    static constexpr const char* kOpenAIDefaultModel = "gpt-4o-mini";
    static constexpr const char* kAnthropicDefaultModel = "claude-3-5-haiku-latest";
    static constexpr std::string_view kChatCompletionsPath = "/chat/completions";
    static constexpr std::string_view kMessagesPath = "/v1/messages";
    static constexpr const char* kAnthropicVersion = "2023-06-01";

    // The provider of a family built from the environment alone; for no family, the default
    // one; none when there is no default. A family asked for is built even when unavailable.
    static std::optional<LocalAIProvider> fromEnvironment(std::optional<TaskProvider> family = std::nullopt);
    // KELVRA_LOCAL_AI_PROVIDER when it names an available family, else the first available.
    static std::optional<TaskProvider> defaultProvider();
    // The families the environment makes usable, OpenAI first.
    static std::vector<TaskProvider> availableProviders();
    // Its key or base URL variable is set and not empty, or KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY is
    // a true word.
    static bool isAvailable(TaskProvider family);

    // The base URL without trailing slashes, with the path appended unless it already ends with
    // it; none when that is not an absolute URL with a host.
    std::optional<QUrl> endpoint(std::string_view path) const;

    bool hasKey() const { return apiKey && !apiKey->empty(); }

    struct Completion {
        std::string text;
        bool viaChatGPTAccount = false;
    };

    // A one-shot answer to a system and a user text, in the provider's dialect; may be empty.
    QCoro::Task<std::string> complete(std::string system, std::string user) const;
    // The same, telling which route answered.
    QCoro::Task<Completion> completeDetailed(std::string system, std::string user) const;
    // The reply to a conversation; never blank.
    QCoro::Task<std::string> chat(std::vector<AIChatMessage> messages) const;

    // The dialects' one-shot requests, for callers that choose the dialect themselves.
    QCoro::Task<std::string> completeOpenAI(std::string system, std::string user) const;
    QCoro::Task<std::string> completeAnthropic(std::string system, std::string user) const;
};

} // namespace kelvra
