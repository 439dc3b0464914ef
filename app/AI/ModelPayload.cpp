#include "AI/ModelPayload.h"

#include <array>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "core/TextTrim.h"

namespace kelvra {

namespace {

constexpr std::array<std::string_view, 4> kReasoningFamilies{"gpt-5", "o1", "o3", "o4"};

// The temperature rule and the GPT-5 tuning, shared by every chat-completions body.
void shapeForModel(nlohmann::json& body, std::string_view model, double temperature) {
    if (!ModelPayload::isReasoningModel(model))
        body["temperature"] = temperature;
    ModelPayload::applyGPT5Tuning(body, model);
}

} // namespace

bool ModelPayload::matchesFamily(std::string_view model, std::string_view family) {
    const std::string trimmed(TextTrim::spacesAndTabs(model));
    const std::string lowered = QByteArray::fromStdString(trimmed).toLower().toStdString();
    if (!lowered.starts_with(family))
        return false;
    if (lowered.size() == family.size())
        return true;
    const char next = lowered[family.size()];
    return next == '-' || next == '.';
}

bool ModelPayload::isReasoningModel(std::string_view model) {
    for (std::string_view family : kReasoningFamilies)
        if (matchesFamily(model, family))
            return true;
    return false;
}

nlohmann::json ModelPayload::openAIWireMessages(const std::vector<AIChatMessage>& messages) {
    auto wire = nlohmann::json::array();
    for (const AIChatMessage& message : messages)
        wire.push_back(message.toJson());
    return wire;
}

nlohmann::json ModelPayload::openAIChatPayload(const std::string& model, const std::vector<AIChatMessage>& messages,
                                               double temperature) {
    nlohmann::json body{{"model", model}, {"messages", openAIWireMessages(messages)}};
    shapeForModel(body, model, temperature);
    return body;
}

nlohmann::json ModelPayload::openAICompletionPayload(const std::string& model, const std::string& system,
                                                     const std::string& user) {
    return openAIChatPayload(model,
                             {{AIChatMessage::Role::system, system}, {AIChatMessage::Role::user, user}},
                             kCompletionTemperature);
}

nlohmann::json ModelPayload::anthropicChatPayload(const std::string& model, const std::vector<AIChatMessage>& messages,
                                                  int maxTokens) {
    std::string system;
    bool firstSystem = true;
    auto wire = nlohmann::json::array();
    for (const AIChatMessage& message : messages) {
        if (message.role != AIChatMessage::Role::system) {
            wire.push_back(message.toJson());
            continue;
        }
        if (!firstSystem)
            system += "\n\n";
        system += message.content;
        firstSystem = false;
    }
    nlohmann::json body{{"model", model}, {"max_tokens", maxTokens}, {"messages", std::move(wire)}};
    if (!system.empty())
        body["system"] = std::move(system);
    return body;
}

nlohmann::json ModelPayload::anthropicCompletionPayload(const std::string& model, const std::string& system,
                                                        const std::string& user) {
    auto body = anthropicChatPayload(model, {{AIChatMessage::Role::user, user}}, kAnthropicMaxTokens);
    body["system"] = system;
    return body;
}

void ModelPayload::applyGPT5Tuning(nlohmann::json& body, std::string_view model) {
    if (!matchesFamily(model, "gpt-5"))
        return;
    body["reasoning_effort"] = "low";
    body["verbosity"] = "low";
}

} // namespace kelvra
