#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

using Json = nlohmann::json;

// The byte form every store file is written in: two-space indent, a space before and after
// each colon, the keys of every object sorted, "/" escaped as "\/". Dates go in as strings made
// by IsoDate::format, so they carry whole seconds and a trailing "Z".
std::string encodeStoreJson(const Json& document);

// Appends `text` as a JSON string exactly as encodeStoreJson writes strings, for a store that
// writes its large array entry by entry instead of building a document first.
void appendStoreJsonString(std::string& out, std::string_view text);

// Compact and pretty forms for wire formats whose byte form is given by their peer.
std::string encodeCompactJson(const Json& value);

// Failure to decode a stored or received document; the message says what was wrong.
class DecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict field readers over nlohmann::json that throw DecodeError with a readable message.
namespace JsonRead {

const Json& required(const Json& object, const char* key);
std::string string(const Json& object, const char* key);
bool boolean(const Json& object, const char* key);
std::int64_t integer(const Json& object, const char* key);
std::int32_t int32(const Json& object, const char* key);
double number(const Json& object, const char* key);
Date date(const Json& object, const char* key);
Uuid uuid(const Json& object, const char* key);
// Absent or null give none; any other value must have the right type.
std::optional<std::string> optionalString(const Json& object, const char* key);
std::optional<Date> optionalDate(const Json& object, const char* key);

// The one key of an enumeration object ({"case": {...}}): exactly one of `cases` must be
// present, else "Invalid number of keys found, expected one.". Returns its index in `cases`.
std::size_t enumCase(const Json& object, std::initializer_list<const char*> cases);

} // namespace JsonRead
} // namespace kelvra
