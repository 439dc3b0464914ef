#include "AI/ModelReply.h"

#include <nlohmann/json.hpp>

#include "AI/ProviderError.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra {

std::optional<std::string> ModelReply::apiErrorMessage(std::string_view body) {
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_object())
        return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string() || message->get_ref<const std::string&>().empty())
        return std::nullopt;
    return message->get<std::string>();
}

void ModelReply::checkStatus(int status, std::string_view body) {
    if (status >= 200 && status <= 299)
        return;
    if (auto message = apiErrorMessage(body))
        throw ProviderError::badResponse(*message);
    throw ProviderError::badResponse("HTTP " + std::to_string(status) + ": " +
                                     toValidUtf8(body.substr(0, kErrorBodyPrefixBytes)));
}

std::string ModelReply::openAIContent(std::string_view body) {
    const auto parsed = nlohmann::json::parse(body);
    const auto shapeError = [] { return ProviderError::badResponse("Unexpected OpenAI response shape"); };
    if (!parsed.is_object())
        throw shapeError();
    const auto choices = parsed.find("choices");
    if (choices == parsed.end() || !choices->is_array() || choices->empty())
        throw shapeError();
    for (const auto& choice : *choices)
        if (!choice.is_object())
            throw shapeError();
    const auto& first = choices->front();
    const auto message = first.find("message");
    if (message == first.end() || !message->is_object())
        throw shapeError();
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string())
        throw shapeError();
    return content->get<std::string>();
}

std::string ModelReply::anthropicText(std::string_view body) {
    const auto parsed = nlohmann::json::parse(body);
    const auto shapeError = [] { return ProviderError::badResponse("Unexpected Anthropic response shape"); };
    if (!parsed.is_object())
        throw shapeError();
    const auto content = parsed.find("content");
    if (content == parsed.end() || !content->is_array())
        throw shapeError();
    std::string text;
    for (const auto& block : *content) {
        if (!block.is_object())
            throw shapeError();
        const auto type = block.find("type");
        const auto blockText = block.find("text");
        if (type != block.end() && *type == "text" && blockText != block.end() && blockText->is_string())
            text += blockText->get_ref<const std::string&>();
    }
    return text;
}

std::string ModelReply::nonEmptyChatReply(std::string text) {
    if (TextTrim::whitespaceAndNewlines(text).empty())
        throw ProviderError::badResponse("Empty model reply");
    return text;
}

} // namespace kelvra
