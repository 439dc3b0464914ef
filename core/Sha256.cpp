#include "core/Sha256.h"

#include <openssl/evp.h>

namespace kelvra::Sha256 {

std::array<std::uint8_t, 32> digest(std::string_view data) {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr);
    return out;
}

std::string hex(std::string_view data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : digest(data)) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

} // namespace kelvra::Sha256
