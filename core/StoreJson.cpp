#include "core/StoreJson.h"

#include <nlohmann/json.hpp>

namespace kelvra {

void appendStoreJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(char(c));
            }
        }
    }
    out.push_back('"');
}

namespace {

void appendPretty(std::string& out, const Json& value, int indent) {
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        // nlohmann::json keeps object keys in a std::map, so they come out sorted.
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ",\n";
            first = false;
            out.append(std::size_t(indent + 2), ' ');
            appendStoreJsonString(out, it.key());
            out += " : ";
            appendPretty(out, it.value(), indent + 2);
        }
        out.push_back('\n');
        out.append(std::size_t(indent), ' ');
        out.push_back('}');
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ",\n";
            first = false;
            out.append(std::size_t(indent + 2), ' ');
            appendPretty(out, element, indent + 2);
        }
        out.push_back('\n');
        out.append(std::size_t(indent), ' ');
        out.push_back(']');
        return;
    }
    case Json::value_t::string:
        appendStoreJsonString(out, value.get_ref<const std::string&>());
        return;
    default:
        out += value.dump();
    }
}

[[noreturn]] void fail(const char* key, const char* expected) {
    throw DecodeError(std::string("Expected ") + expected + " for key \"" + key + "\".");
}

} // namespace

std::string encodeStoreJson(const Json& document) {
    std::string out;
    appendPretty(out, document, 0);
    return out;
}

std::string encodeCompactJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace JsonRead {

const Json& required(const Json& object, const char* key) {
    if (!object.is_object())
        throw DecodeError(std::string("Expected an object holding \"") + key + "\".");
    auto it = object.find(key);
    if (it == object.end())
        throw DecodeError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

std::string string(const Json& object, const char* key) {
    const Json& v = required(object, key);
    if (!v.is_string())
        fail(key, "a string");
    return v.get<std::string>();
}

bool boolean(const Json& object, const char* key) {
    const Json& v = required(object, key);
    if (!v.is_boolean())
        fail(key, "a boolean");
    return v.get<bool>();
}

std::int64_t integer(const Json& object, const char* key) {
    const Json& v = required(object, key);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d == double(std::int64_t(d)))
            return std::int64_t(d);
    }
    fail(key, "an integer");
}

std::int32_t int32(const Json& object, const char* key) {
    const std::int64_t value = integer(object, key);
    if (value < INT32_MIN || value > INT32_MAX)
        fail(key, "a 32-bit integer");
    return std::int32_t(value);
}

double number(const Json& object, const char* key) {
    const Json& v = required(object, key);
    if (!v.is_number())
        fail(key, "a number");
    return v.get<double>();
}

Date date(const Json& object, const char* key) {
    auto parsed = IsoDate::parse(string(object, key));
    if (!parsed)
        fail(key, "an ISO 8601 date");
    return *parsed;
}

Uuid uuid(const Json& object, const char* key) {
    auto parsed = Uuid::parse(string(object, key));
    if (!parsed)
        fail(key, "a UUID");
    return *parsed;
}

std::optional<std::string> optionalString(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(key, "a string");
    return it->get<std::string>();
}

std::optional<Date> optionalDate(const Json& object, const char* key) {
    auto text = optionalString(object, key);
    if (!text)
        return std::nullopt;
    auto parsed = IsoDate::parse(*text);
    if (!parsed)
        fail(key, "an ISO 8601 date");
    return parsed;
}

std::size_t enumCase(const Json& object, std::initializer_list<const char*> cases) {
    if (!object.is_object())
        throw DecodeError("Expected an object for an enumeration value.");
    std::size_t found = cases.size();
    std::size_t count = 0;
    std::size_t index = 0;
    for (const char* name : cases) {
        if (object.contains(name)) {
            found = index;
            ++count;
        }
        ++index;
    }
    if (count != 1)
        throw DecodeError("Invalid number of keys found, expected one.");
    if (!object[*(cases.begin() + found)].is_object())
        throw DecodeError("Expected an object as the value of an enumeration case.");
    return found;
}

} // namespace JsonRead
} // namespace kelvra
