#include "core/SecureRandom.h"

#include <openssl/rand.h>
#include <stdexcept>

namespace kelvra::SecureRandom {

std::string bytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        throw std::runtime_error("The system's random generator failed.");
    return out;
}

std::string hex(std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes(count)) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

} // namespace kelvra::SecureRandom
