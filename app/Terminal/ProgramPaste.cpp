#include "Terminal/ProgramPaste.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvra {

std::string ProgramPaste::plainText(std::string_view text) {
    std::string plain;
    appendPlainText(plain, text);
    return plain;
}

void ProgramPaste::appendPlainText(std::string& out, std::string_view text) {
    // Text is handed over by the megabyte: it is read eight bytes at a time, and each run of bytes
    // kept as they are is copied at once. The lowest flag of the usual "byte below n" word test
    // marks exactly the first byte below 0x20.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
    out.reserve(out.size() + text.size());
    const char* in = text.data();
    const char* const end = in + text.size();
    const char* run = in; // the first byte not yet copied
    while (in < end) {
        if (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            const std::uint64_t controls = (word - ones * 0x20) & ~word & highBits;
            if (controls == 0) {
                in += 8;
                continue;
            }
            in += std::countr_zero(controls) / 8;
        }
        const char c = *in;
        if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            ++in;
            continue;
        }
        out.append(run, std::size_t(in - run));
        ++in;
        if (c == '\r') {
            out += '\n';
            if (in < end && *in == '\n')
                ++in;
        }
        run = in;
    }
    out.append(run, std::size_t(end - run));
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
