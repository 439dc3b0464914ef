#include "Workspaces/HostStatsLogic.h"

#include <array>
#include <charconv>

namespace kelvra::HostStatsLogic {

std::string fixed(double value, int decimals) {
    std::array<char, 64> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return std::string(text.data(), result.ptr);
}

std::string formatBytes(std::uint64_t bytes) {
    const double mb = double(bytes) / 1048576.0;
    if (mb < 1000)
        return fixed(mb, 0) + " MB";
    return fixed(mb / 1024, 2) + " GB";
}

} // namespace kelvra::HostStatsLogic
