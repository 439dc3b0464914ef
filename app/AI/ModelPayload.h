#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "AI/AIChatMessage.h"

namespace kelvra {

// The JSON bodies of the two chat dialects, shaped by the model's family: reasoning models
// ("gpt-5", "o1", "o3", "o4") take no temperature, and the GPT-5 family is asked for low
// reasoning effort and verbosity. Pure.
class ModelPayload final {
public:
    ModelPayload() = delete;

    static constexpr double kCompletionTemperature = 0.2;
    static constexpr double kChatTemperature = 0.3;
    static constexpr int kAnthropicMaxTokens = 4096;

    // Whether a model identifier (spaces and tabs around it ignored, any case) belongs to a
    // family: it starts with the family text, followed by nothing, "-" or ".".
    static bool matchesFamily(std::string_view model, std::string_view family);
    static bool isReasoningModel(std::string_view model);

    // One {"role", "content"} object per message, in order.
    static nlohmann::json openAIWireMessages(const std::vector<AIChatMessage>& messages);
    // A chat-completions body: the model, the messages, the temperature unless the model
    // reasons, and the GPT-5 tuning.
    static nlohmann::json openAIChatPayload(const std::string& model, const std::vector<AIChatMessage>& messages,
                                            double temperature);
    // The one-shot body: a system and a user message (the system one even when empty).
    static nlohmann::json openAICompletionPayload(const std::string& model, const std::string& system,
                                                  const std::string& user);
    // A Messages body: the system messages joined by a blank line as "system" (absent when that
    // is empty), every other message in order.
    static nlohmann::json anthropicChatPayload(const std::string& model, const std::vector<AIChatMessage>& messages,
                                               int maxTokens);
    // The one-shot body, with "system" always present.
    static nlohmann::json anthropicCompletionPayload(const std::string& model, const std::string& system,
                                                     const std::string& user);
    // Sets "reasoning_effort" and "verbosity" to "low" for the GPT-5 family.
    static void applyGPT5Tuning(nlohmann::json& body, std::string_view model);
};

} // namespace kelvra
