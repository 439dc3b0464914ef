#include "core/Base64.h"

#include <array>
#include <cstdint>

namespace kelvra::Base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto at = [&](std::size_t k) { return k < left ? std::uint32_t(static_cast<unsigned char>(bytes[i + k])) : 0U; };
        const std::uint32_t group = at(0) << 16 | at(1) << 8 | at(2);
        out.push_back(kAlphabet[group >> 18 & 0x3F]);
        out.push_back(kAlphabet[group >> 12 & 0x3F]);
        out.push_back(left > 1 ? kAlphabet[group >> 6 & 0x3F] : '=');
        out.push_back(left > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    return out;
}

std::optional<std::string> decodeStrict(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> values{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                values[k] = 0;
                continue;
            }
            if (padding > 0) // a data character after "="
                return std::nullopt;
            values[k] = valueOf(c);
            if (values[k] < 0)
                return std::nullopt;
        }
        const std::uint32_t group = std::uint32_t(values[0]) << 18 | std::uint32_t(values[1]) << 12 |
                                    std::uint32_t(values[2]) << 6 | std::uint32_t(values[3]);
        out.push_back(char(group >> 16));
        if (padding < 2)
            out.push_back(char(group >> 8 & 0xFF));
        if (padding < 1)
            out.push_back(char(group & 0xFF));
    }
    return out;
}

} // namespace kelvra::Base64
