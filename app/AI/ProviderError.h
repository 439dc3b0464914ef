#pragma once

#include <stdexcept>
#include <string>

namespace kelvra {

// The error of every language-model call that the client's own checks raise: a reply it cannot
// use (with the full sentence users see), or no provider configured at all. what() is the text
// users are shown.
class ProviderError final : public std::runtime_error {
public:
    enum class Kind { badResponse, notConfigured };

    static ProviderError badResponse(const std::string& message);
    static ProviderError notConfigured();

    Kind kind() const { return m_kind; }

    static constexpr const char* kNotConfiguredText =
        "No local AI provider configured. Set OPENAI_API_KEY or ANTHROPIC_API_KEY (or a *_BASE_URL for a "
        "local server) in your environment or ~/.kelvra-ide/.env.local.";

private:
    ProviderError(Kind kind, const std::string& description);

    Kind m_kind;
};

} // namespace kelvra
