#include "Terminal/ProgramPaste.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvra {

std::string ProgramPaste::plainText(std::string_view text) {
    // Text is handed over by the megabyte: it is read eight bytes at a time, and the bytes before
    // the first control of a word are copied at once. The lowest flag of the usual "byte below n"
    // word test marks exactly the first byte below 0x20.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
    std::string plain(text.size(), '\0');
    const char* in = text.data();
    const char* const end = in + text.size();
    char* out = plain.data();
    while (in < end) {
        if (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            const std::uint64_t controls = (word - ones * 0x20) & ~word & highBits;
            const std::size_t plainBytes = controls == 0 ? 8 : std::size_t(std::countr_zero(controls) / 8);
            std::memcpy(out, in, 8);
            in += plainBytes;
            out += plainBytes;
            if (plainBytes == 8)
                continue;
        }
        const char c = *in++;
        if (c == '\r') {
            *out++ = '\n';
            if (in < end && *in == '\n')
                ++in;
        } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            *out++ = c;
        }
    }
    plain.resize(std::size_t(out - plain.data()));
    return plain;
}

std::string ProgramPaste::withAgentLineBreaks(std::string_view text) {
    std::string mapped(text.size() + std::size_t(std::count(text.begin(), text.end(), '\n')), '\0');
    char* out = mapped.data();
    for (const char c : text) {
        if (c == '\n')
            *out++ = '\x1b', *out++ = '\r';
        else
            *out++ = c;
    }
    return mapped;
}

} // namespace kelvra
