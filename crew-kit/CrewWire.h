#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"

namespace kelvra::crew {

// The line framing of the crew socket: one compact JSON object and one line feed each way per
// connection. Slashes stay unescaped and absent optional fields are left out.
namespace CrewWire {

inline constexpr std::size_t maxLineBytes = 524288;

nlohmann::json toJson(const CrewRequest& request);
nlohmann::json toJson(const CrewResponse& response);

// The bytes of the line, line feed included, or none when the value cannot be encoded.
std::optional<std::string> encodeLine(const nlohmann::json& value);
std::optional<std::string> encodeLine(const CrewRequest& request);
std::optional<std::string> encodeLine(const CrewResponse& response);

// The value held by one line (without its line feed), or none when the bytes are not one JSON
// object of that shape. Keys the format does not know are ignored.
std::optional<CrewRequest> decodeRequest(std::string_view line);
std::optional<CrewResponse> decodeResponse(std::string_view line);

} // namespace CrewWire
} // namespace kelvra::crew
