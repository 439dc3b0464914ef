#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// A point in time as stores and wire formats keep it.
using Date = std::chrono::system_clock::time_point;

// Whole-second ISO-8601 dates in UTC, as every store writes them ("2025-03-04T05:06:07Z").
// Sub-second parts are dropped on writing.
namespace IsoDate {

std::string format(Date date);

// Strict internet date-time: "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+hh:mm"/"-hh:mm"
// offset. Fractional seconds, missing parts and out-of-range fields are refused.
std::optional<Date> parse(std::string_view text);

// Seconds since the Unix epoch, rounded down.
std::int64_t unixSeconds(Date date);
Date fromUnixSeconds(std::int64_t seconds);

} // namespace IsoDate
} // namespace kelvra
