#include "Terminal/ProgramPaste.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#define KELVRA_PASTE_BLOCKS 1
#endif

namespace kelvra {

namespace {

// Cleans from `in` to `end` into `out`, eight bytes at a time where a word holds no control; the
// lowest flag of the usual "byte below n" word test marks exactly the first byte below 0x20.
char* cleanWords(const char* in, const char* const end, char* out) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
    const char* run = in; // the first byte not yet copied
    const auto copyRun = [&] {
        std::memcpy(out, run, std::size_t(in - run));
        out += in - run;
    };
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
        copyRun();
        ++in;
        if (c == '\r') {
            *out++ = '\n';
            if (in < end && *in == '\n')
                ++in;
        }
        run = in;
    }
    copyRun();
    return out;
}

#if KELVRA_PASTE_BLOCKS
// For each set of dropped bytes in eight (bit i: byte i goes), the places of the bytes kept, in
// order, one per byte of the word; and how many there are.
constexpr std::array<std::uint64_t, 256> keptPlaces = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned dropped = 0; dropped < 256; ++dropped) {
        int kept = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if (!(dropped & (1u << place)))
                table[dropped] |= std::uint64_t(place) << (8 * kept++);
        }
    }
    return table;
}();
constexpr std::array<std::uint8_t, 256> keptCounts = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned dropped = 0; dropped < 256; ++dropped)
        table[dropped] = std::uint8_t(8 - std::popcount(dropped));
    return table;
}();

// Sixteen bytes a step without a branch on their content: outside text can carry a control every
// few dozen bytes, and stopping at each costs more than the rest of the work. A CR is dropped
// when an LF follows (which then stands for both) and becomes an LF otherwise, exactly as the
// byte-by-byte reading treats it. Stops with fewer than seventeen bytes left, as the step reads
// one byte ahead; each step writes sixteen bytes at most, all within what it reads.
__attribute__((target("ssse3"))) char* cleanBlocks(const char*& in, const char* const end, char* out) {
    const __m128i unitSeparator = _mm_set1_epi8(0x1F), lineFeed = _mm_set1_epi8('\n'),
                  tab = _mm_set1_epi8('\t'), carriageReturn = _mm_set1_epi8('\r'), upperHalf = _mm_set1_epi8(8);
    while (end - in >= 17) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, unitSeparator), unitSeparator);
        const __m128i loneReturn = _mm_andnot_si128(_mm_cmpeq_epi8(following, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn));
        const __m128i kept = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, tab)), loneReturn);
        const unsigned dropped = unsigned(_mm_movemask_epi8(_mm_andnot_si128(kept, control)));
        const __m128i mapped = _mm_or_si128(_mm_and_si128(loneReturn, lineFeed), _mm_andnot_si128(loneReturn, bytes));
        const unsigned low = dropped & 0xFF, high = dropped >> 8;
        const __m128i places = _mm_unpacklo_epi64(
            _mm_cvtsi64_si128(std::int64_t(keptPlaces[low])),
            _mm_add_epi8(_mm_cvtsi64_si128(std::int64_t(keptPlaces[high])), upperHalf));
        const __m128i packed = _mm_shuffle_epi8(mapped, places);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
        out += keptCounts[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
        out += keptCounts[high];
        in += 16;
    }
    return out;
}

bool hasBlockCleaning() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

std::string ProgramPaste::plainText(std::string_view text) {
    std::string plain;
    appendPlainText(plain, text);
    return plain;
}

void ProgramPaste::appendPlainText(std::string& out, std::string_view text) {
    // Written in place: cleaning only ever shortens the text.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    const char* in = text.data();
    char* cleaned = out.data() + start;
#if KELVRA_PASTE_BLOCKS
    if (hasBlockCleaning())
        cleaned = cleanBlocks(in, text.data() + text.size(), cleaned);
#endif
    cleaned = cleanWords(in, text.data() + text.size(), cleaned);
    out.resize(std::size_t(cleaned - out.data()));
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
