#include "crew-kit/CrewWire.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "core/StoreJson.h"

namespace kelvra::crew::CrewWire {

namespace {

using nlohmann::json;

// A shape mismatch anywhere makes the whole line undecodable.
struct Undecodable {};

// Absent and null read alike; any other value must be a string.
std::optional<std::string> optionalString(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw Undecodable{};
    return it->get<std::string>();
}

std::optional<bool> optionalBool(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw Undecodable{};
    return it->get<bool>();
}

int versionOf(const json& object) {
    auto it = object.find("v");
    if (it == object.end() || it->is_null())
        return CrewRequest::currentVersion;
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return static_cast<int>(value);
    } else if (it->is_number_unsigned()) {
        // Too large for an int: fall through to refusal.
    } else if (it->is_number_float()) {
        // JSON does not tell 2 from 2.0; a whole value in range is still a version number.
        const double value = it->get<double>();
        if (std::trunc(value) == value && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max())
            return static_cast<int>(value);
    }
    throw Undecodable{};
}

std::optional<json> parseObject(std::string_view line) {
    json value = json::parse(line.begin(), line.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

} // namespace

json toJson(const CrewRequest& request) {
    json object = json::object();
    object["v"] = request.v;
    object["op"] = request.op;
    object["args"] = json::object();
    for (const auto& [key, value] : request.args)
        object["args"][key] = value;
    if (request.pane)
        object["pane"] = *request.pane;
    if (request.token)
        object["token"] = *request.token;
    if (request.client)
        object["client"] = *request.client;
    return object;
}

json toJson(const CrewResponse& response) {
    json object = json::object();
    object["ok"] = response.ok;
    object["text"] = response.text;
    if (response.recognized)
        object["recognized"] = *response.recognized;
    if (response.name)
        object["name"] = *response.name;
    if (response.role)
        object["role"] = *response.role;
    if (response.instructions)
        object["instructions"] = *response.instructions;
    return object;
}

std::optional<std::string> encodeLine(const json& value) {
    try {
        std::string line = encodeCompactJson(value);
        line.push_back('\n');
        return line;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> encodeLine(const CrewRequest& request) { return encodeLine(toJson(request)); }

std::optional<std::string> encodeLine(const CrewResponse& response) { return encodeLine(toJson(response)); }

std::optional<CrewRequest> decodeRequest(std::string_view line) {
    auto object = parseObject(line);
    if (!object)
        return std::nullopt;
    try {
        CrewRequest request;
        request.v = versionOf(*object);
        auto op = object->find("op");
        if (op == object->end() || !op->is_string())
            return std::nullopt;
        request.op = op->get<std::string>();
        auto args = object->find("args");
        if (args != object->end() && !args->is_null()) {
            if (!args->is_object())
                return std::nullopt;
            for (const auto& [key, value] : args->items()) {
                if (!value.is_string())
                    return std::nullopt;
                request.args[key] = value.get<std::string>();
            }
        }
        request.pane = optionalString(*object, "pane");
        request.token = optionalString(*object, "token");
        request.client = optionalString(*object, "client");
        return request;
    } catch (const Undecodable&) {
        return std::nullopt;
    }
}

std::optional<CrewResponse> decodeResponse(std::string_view line) {
    auto object = parseObject(line);
    if (!object)
        return std::nullopt;
    try {
        CrewResponse response;
        auto ok = object->find("ok");
        auto text = object->find("text");
        if (ok == object->end() || !ok->is_boolean() || text == object->end() || !text->is_string())
            return std::nullopt;
        response.ok = ok->get<bool>();
        response.text = text->get<std::string>();
        response.recognized = optionalBool(*object, "recognized");
        response.name = optionalString(*object, "name");
        response.role = optionalString(*object, "role");
        response.instructions = optionalString(*object, "instructions");
        return response;
    } catch (const Undecodable&) {
        return std::nullopt;
    }
}

} // namespace kelvra::crew::CrewWire
