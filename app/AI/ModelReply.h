#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// Reading what a model service answered: the status check with its error text, and the reply
// text of each dialect. Pure; every failure is thrown (ProviderError, or the JSON parser's own
// error for a body that is not JSON).
class ModelReply final {
public:
    ModelReply() = delete;

    static constexpr std::size_t kErrorBodyPrefixBytes = 500;

    // The non-empty "message" of the body's "error" object, if there is one.
    static std::optional<std::string> apiErrorMessage(std::string_view body);
    // Throws badResponse when the status is outside 200 to 299: the API's own message, else
    // "HTTP <code>: " and the body's first 500 bytes.
    static void checkStatus(int status, std::string_view body);
    // The first choice's message content of a chat-completions body, even when empty.
    static std::string openAIContent(std::string_view body);
    // The "text" blocks of a Messages body joined directly, even when empty.
    static std::string anthropicText(std::string_view body);
    // The text unchanged, or badResponse("Empty model reply") when it is blank.
    static std::string nonEmptyChatReply(std::string text);
};

} // namespace kelvra
