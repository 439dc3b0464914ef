#include "Agents/CLIAgentEvent.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <utility>

namespace kelvra {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::pair<CLIAgentEventType, std::string_view>, 8> wireNames{{
    {CLIAgentEventType::sessionStart, "session_start"},
    {CLIAgentEventType::promptSubmit, "prompt_submit"},
    {CLIAgentEventType::toolComplete, "tool_complete"},
    {CLIAgentEventType::stop, "stop"},
    {CLIAgentEventType::permissionRequest, "permission_request"},
    {CLIAgentEventType::permissionReplied, "permission_replied"},
    {CLIAgentEventType::questionAsked, "question_asked"},
    {CLIAgentEventType::idlePrompt, "idle_prompt"},
}};

// session_id -> sessionId; camelCase keys pass through unchanged.
std::string camelCased(const std::string& key) {
    std::string out;
    out.reserve(key.size());
    bool upperNext = false;
    for (const char c : key) {
        if (c == '_') {
            upperNext = true;
            continue;
        }
        out += upperNext ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upperNext = false;
    }
    return out;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
std::string capped(std::string text) {
    if (text.size() <= CLIAgentEvent::fieldLimit)
        return text;
    std::size_t end = CLIAgentEvent::fieldLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

struct DecodeFailure {};

// Absent or null: none. A present value of another type fails the whole body.
std::optional<std::string> optionalString(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw DecodeFailure{};
    return capped(it->get<std::string>());
}

Json withCamelCaseKeys(const Json& object) {
    Json converted = Json::object();
    for (const auto& [key, value] : object.items())
        converted[camelCased(key)] = value;
    return converted;
}

} // namespace

std::optional<CLIAgentEventType> cliAgentEventTypeFromWireName(std::string_view name) {
    for (const auto& [type, wire] : wireNames) {
        if (wire == name)
            return type;
    }
    return std::nullopt;
}

std::string_view wireName(CLIAgentEventType type) {
    for (const auto& [candidate, wire] : wireNames) {
        if (candidate == type)
            return wire;
    }
    return {};
}

std::optional<CLIAgentEvent> CLIAgentEvent::parse(std::string_view osc777) {
    const auto first = osc777.find(';');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = osc777.find(';', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    if (osc777.substr(0, first) != "notify")
        return std::nullopt;
    return parse(osc777.substr(first + 1, second - first - 1), osc777.substr(second + 1));
}

std::optional<CLIAgentEvent> CLIAgentEvent::parse(std::string_view eventTitle, std::string_view body) {
    if (eventTitle != title)
        return std::nullopt;

    // Invalid UTF-8 in a string, bad syntax and trailing garbage all fail the parse.
    const Json raw = Json::parse(body, nullptr, false);
    if (raw.is_discarded() || !raw.is_object())
        return std::nullopt;
    const Json document = withCamelCaseKeys(raw);

    try {
        const auto version = document.find("v");
        if (version == document.end() || !version->is_number_integer())
            return std::nullopt;
        const auto event = document.find("event");
        if (event == document.end() || !event->is_string())
            return std::nullopt;

        CLIAgentEvent result;
        result.agent = optionalString(document, "agent");
        result.sessionID = optionalString(document, "sessionId");
        result.query = optionalString(document, "query");
        result.response = optionalString(document, "response");
        result.summary = optionalString(document, "summary");
        result.toolName = optionalString(document, "toolName");

        const auto toolInput = document.find("toolInput");
        if (toolInput != document.end() && !toolInput->is_null()) {
            if (!toolInput->is_object())
                return std::nullopt;
            const Json input = withCamelCaseKeys(*toolInput);
            const auto command = optionalString(input, "command");
            const auto filePath = optionalString(input, "filePath");
            result.toolInputPreview = command ? command : filePath;
        }

        if (version->get<std::int64_t>() != 1)
            return std::nullopt;
        const auto type = cliAgentEventTypeFromWireName(event->get_ref<const std::string&>());
        if (!type)
            return std::nullopt;
        result.type = *type;
        return result;
    } catch (const DecodeFailure&) {
        return std::nullopt;
    }
}

} // namespace kelvra
