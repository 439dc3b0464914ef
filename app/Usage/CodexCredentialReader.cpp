#include "Usage/CodexCredentialReader.h"

#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Base64.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra {

namespace {

// The origin that namespaces the OpenAI sign-in claims of a ChatGPT access token.
constexpr std::string_view kOpenAIClaimOrigin = "https://api.openai.com";

std::optional<nlohmann::json> parsedJson(std::string_view text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<std::string> hexDecoded(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto* pair = text.data() + i;
        if (std::from_chars(pair, pair + 2, value, 16).ptr != pair + 2)
            return std::nullopt;
        bytes.push_back(char(value));
    }
    return bytes;
}

// A member that is missing or null is none; one of another type than string makes the document
// unreadable (thrown, caught by parse).
struct UnreadableDocument {};

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        throw UnreadableDocument{};
    return member->get<std::string>();
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto trimmed = TextTrim::whitespaceAndNewlines(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> stringMember(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object())
        return std::nullopt;
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

std::optional<CodexCredentials> credentialsOf(const nlohmann::json& document) {
    if (!document.is_object())
        return std::nullopt;
    std::optional<std::string> accessText;
    std::optional<std::string> refreshText;
    std::optional<std::string> accountID;
    const auto tokens = document.find("tokens");
    if (tokens != document.end() && !tokens->is_null()) {
        if (!tokens->is_object())
            return std::nullopt;
        accessText = optionalString(*tokens, "access_token");
        refreshText = optionalString(*tokens, "refresh_token");
        accountID = optionalString(*tokens, "account_id");
    }
    optionalString(document, "last_refresh"); // read for its type only: a mistyped one is refused
    const auto apiKey = optionalString(document, "OPENAI_API_KEY");

    CodexCredentials credentials;
    credentials.hasAPIKey = apiKey && !apiKey->empty();
    credentials.accessToken = trimmedNonEmpty(accessText);
    if (!credentials.accessToken && !credentials.hasAPIKey)
        return std::nullopt;
    if (credentials.accessToken)
        credentials.expiresAt = CodexCredentialReader::jwtExpiry(*credentials.accessToken);
    credentials.refreshToken = trimmedNonEmpty(refreshText);
    if (accountID)
        credentials.accountID = std::string(TextTrim::whitespaceAndNewlines(*accountID));
    return credentials;
}

} // namespace

std::optional<nlohmann::json> CodexCredentialReader::decodeJSONWithHexFallback(std::string_view text) {
    if (auto direct = parsedJson(text))
        return direct;
    auto trimmed = TextTrim::whitespaceAndNewlines(text);
    if (trimmed.starts_with("0x") || trimmed.starts_with("0X"))
        trimmed.remove_prefix(2);
    const auto bytes = hexDecoded(trimmed);
    if (!bytes || !isValidUtf8(*bytes))
        return std::nullopt;
    return parsedJson(*bytes);
}

std::optional<CodexCredentials> CodexCredentialReader::parse(std::string_view text) {
    const auto document = decodeJSONWithHexFallback(text);
    if (!document)
        return std::nullopt;
    try {
        return credentialsOf(*document);
    } catch (const UnreadableDocument&) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> CodexCredentialReader::jwtPayload(std::string_view token) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= token.size();) {
        auto end = token.find('.', start);
        if (end == std::string_view::npos)
            end = token.size();
        if (end > start)
            pieces.push_back(token.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() < 2)
        return std::nullopt;
    std::string base64(pieces[1]);
    for (auto& c : base64) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    while (base64.size() % 4 != 0)
        base64 += '=';
    const auto bytes = Base64::decodeStrict(base64);
    if (!bytes)
        return std::nullopt;
    auto claims = parsedJson(*bytes);
    if (!claims || !claims->is_object())
        return std::nullopt;
    return claims;
}

std::optional<Date> CodexCredentialReader::jwtExpiry(std::string_view token) {
    const auto claims = jwtPayload(token);
    if (!claims)
        return std::nullopt;
    const auto exp = claims->find("exp");
    if (exp == claims->end() || !exp->is_number())
        return std::nullopt;
    const auto seconds = exp->get<double>();
    // Beyond what a time point holds (about 292 years from 1970): treated as no expiry.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9e9)
        return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

CodexCredentialReader::JwtProfile CodexCredentialReader::jwtProfile(std::string_view token) {
    const auto claims = jwtPayload(token);
    if (!claims)
        return {};
    const auto origin = std::string(kOpenAIClaimOrigin);
    const auto profile = claims->find(origin + "/profile");
    auto email = profile != claims->end() ? stringMember(*profile, "email") : std::nullopt;
    if (!email)
        email = stringMember(*claims, "email");
    const auto auth = claims->find(origin + "/auth");
    const auto planType = auth != claims->end() ? stringMember(*auth, "chatgpt_plan_type") : std::nullopt;
    return {trimmedNonEmpty(email), trimmedNonEmpty(planType)};
}

} // namespace kelvra
