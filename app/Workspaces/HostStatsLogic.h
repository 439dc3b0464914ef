#pragma once

#include <cstdint>
#include <string>

namespace kelvra {

// Number texts of the host statistics, shared by the monitor and its card. No locale: the decimal
// separator is always a full stop, even after the application has set the user's locale (which
// printf would follow).
namespace HostStatsLogic {

// Whole MB below 1000 MiB ("500 MB"), else GB with two decimals ("0.98 GB"); units are 1024-based.
std::string formatBytes(std::uint64_t bytes);
// `value` rounded to `decimals` places, as printf's "%.Nf" would in the C locale.
std::string fixed(double value, int decimals);

} // namespace HostStatsLogic
} // namespace kelvra
