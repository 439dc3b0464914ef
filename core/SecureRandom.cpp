#include "core/SecureRandom.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

namespace kelvra::SecureRandom {

// The kernel's generator directly: the first draw from a user-space generator (OpenSSL's) sets
// that generator up, which cost the application's start several milliseconds for a temporary
// file's name.
std::string bytes(std::size_t count) {
    std::string out(count, '\0');
    for (std::size_t filled = 0; filled < count;) {
        const ssize_t got = ::getrandom(out.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error("The system's random generator failed.");
        filled += std::size_t(got);
    }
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
