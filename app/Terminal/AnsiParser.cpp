#include "Terminal/AnsiParser.h"

#include <cstring>

#include "core/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvra {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;

// A piece of a CSI body read as a decimal integer with an optional sign; 0 when it is not one
// or does not fit 64 bits.
std::int64_t parseParameter(const char* begin, const char* end) {
    if (begin == end)
        return 0;
    bool negative = false;
    if (*begin == '-' || *begin == '+') {
        negative = *begin == '-';
        ++begin;
        if (begin == end)
            return 0;
    }
    if (end - begin <= 18) {
        // Eighteen digits cannot overflow: no range check per digit.
        std::int64_t value = 0;
        for (const char* p = begin; p < end; ++p) {
            const unsigned digit = unsigned(static_cast<unsigned char>(*p)) - '0';
            if (digit > 9)
                return 0;
            value = value * 10 + std::int64_t(digit);
        }
        return negative ? -value : value;
    }
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    std::uint64_t value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        const unsigned digit = unsigned(*p - '0');
        if (value > (limit - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return negative ? std::int64_t(0 - value) : std::int64_t(value);
}

const char* findStringEnd(const char* p, const char* end) {
    while (p < end && *p != char(kBel) && *p != char(kEsc))
        ++p;
    return p;
}

} // namespace

std::size_t AnsiParser::trailingPartialRuneLength(std::string_view bytes) {
    if (bytes.empty() || static_cast<unsigned char>(bytes.back()) < 0x80)
        return 0;
    const std::size_t walk = std::min<std::size_t>(4, bytes.size());
    for (std::size_t back = 1; back <= walk; ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (b >= 0x80 && b <= 0xBF)
            continue;
        std::size_t needed;
        if ((b & 0xE0) == 0xC0)
            needed = 2;
        else if ((b & 0xF0) == 0xE0)
            needed = 3;
        else if ((b & 0xF8) == 0xF0)
            needed = 4;
        else
            return 0;
        return back < needed ? back : 0;
    }
    return 0;
}

const char* AnsiParser::scanText(const char* p, const char* end) {
    m_textIsAscii = true;
#if defined(__SSE2__)
    // Signed compare: bytes from 0x80 up are negative, so one test finds both the controls and
    // the first non-ASCII byte.
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(_mm_cmplt_epi8(v, space))) {
            p += __builtin_ctz(unsigned(mask));
            break;
        }
        p += 16;
    }
#endif
    while (p < end && static_cast<signed char>(*p) >= 0x20)
        ++p;
    if (p == end || static_cast<unsigned char>(*p) < 0x20)
        return p;

    m_textIsAscii = false;
#if defined(__SSE2__)
    const __m128i unitSeparator = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i isControl = _mm_cmpeq_epi8(_mm_max_epu8(v, unitSeparator), unitSeparator);
        if (const int mask = _mm_movemask_epi8(isControl))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && static_cast<unsigned char>(*p) >= 0x20)
        ++p;
    return p;
}

void AnsiParser::feed(std::string_view bytes, AnsiTokenCallback onToken) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    m_textBegin = m_textEnd = p;
    while (p < end) {
        if (m_state != State::ground) {
            p = stepSequence(p, end, onToken);
            continue;
        }
        m_textBegin = p;
        p = scanText(p, end);
        m_textEnd = p;
        if (p == end)
            break;
        const auto b = static_cast<unsigned char>(*p++);
        flushText(onToken);
        if (b != kEsc) {
            onToken(AnsiToken::makeControl(b));
        } else if (p < end && *p == '[') {
            // The usual case, straight into the CSI loop.
            ++p;
            m_csiLength = 0;
            m_csiFast = {};
            m_state = State::csi;
        } else {
            m_state = State::escape;
        }
    }
    flushText(onToken);
    m_textBegin = m_textEnd = nullptr;
}

void AnsiParser::flushText(AnsiTokenCallback& onToken) {
    if (m_textBegin == m_textEnd)
        return; // held-back bytes of a split character wait for the next run
    std::string_view run(m_textBegin, std::size_t(m_textEnd - m_textBegin));
    m_textBegin = m_textEnd;
    if (m_pendingLength == 0 && m_textIsAscii) {
        onToken(AnsiToken::makeText(run));
        return;
    }
    std::string_view bytes = run;
    if (m_pendingLength > 0) {
        m_textScratch.assign(m_pendingUtf8.data(), m_pendingLength);
        m_textScratch.append(run);
        m_pendingLength = 0;
        bytes = m_textScratch;
    }
    const std::size_t partial = trailingPartialRuneLength(bytes);
    if (partial > 0) {
        std::memcpy(m_pendingUtf8.data(), bytes.data() + bytes.size() - partial, partial);
        m_pendingLength = partial;
        bytes.remove_suffix(partial);
    }
    emitText(bytes, onToken);
}

void AnsiParser::emitText(std::string_view bytes, AnsiTokenCallback& onToken) {
    if (bytes.empty())
        return;
    if (isValidUtf8(bytes)) {
        onToken(AnsiToken::makeText(bytes));
        return;
    }
    const std::string repaired = toValidUtf8(bytes);
    onToken(AnsiToken::makeText(repaired));
}

const char* AnsiParser::stepSequence(const char* p, const char* end, AnsiTokenCallback& onToken) {
    switch (m_state) {
    case State::ground:
        return p;
    case State::escape:
        stepEscape(static_cast<unsigned char>(*p), onToken);
        return p + 1;
    case State::escapeIntermediate: {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b <= 0x2F) {
            if (m_escIntermediateLength < m_escIntermediates.size())
                m_escIntermediates[m_escIntermediateLength++] = char(b);
        } else if (b >= 0x30 && b <= 0x7E) {
            m_state = State::ground;
            onToken(AnsiToken::makeEsc(char32_t(b), std::string_view(m_escIntermediates.data(), m_escIntermediateLength)));
        } else if (b == kEsc) {
            m_state = State::escape;
        } else if (b < 0x20) {
            // C0 controls act in the middle of an escape, as on a real terminal.
            onToken(AnsiToken::makeControl(b));
        } else if (b >= 0x80) {
            // Not an escape after all: the sequence is dropped and the byte read as text.
            m_state = State::ground;
            return p;
        }
        return p + 1;
    }
    case State::csi: {
        // The whole body in one loop: SGR-heavy output is mostly CSI bytes. Bodies of plain
        // decimal parameters (after an optional "?") are read into m_params on the way; any
        // other byte leaves the body to the general reader in emitCsi. Locals, not members, in
        // the loop: the byte stores into m_csiBuffer would otherwise force reloads.
        CsiFastPath fast = m_csiFast;
        std::size_t length = m_csiLength;
        char* const buffer = m_csiBuffer.data();
        while (p < end) {
            const auto b = static_cast<unsigned char>(*p++);
            if (b >= 0x40 && b <= 0x7E) {
                m_state = State::ground;
                m_csiFast = {};
                if (fast.simple) {
                    m_params[fast.count++] = fast.value;
                    m_csiLength = 0;
                    onToken(AnsiToken::makeCsi(std::span(m_params.data(), fast.count), {}, char32_t(b), fast.isPrivate));
                } else {
                    m_csiLength = length;
                    emitCsi(b, onToken);
                }
                return p;
            }
            if (length == kMaxCsiLength) {
                // Over-long: abandoned; what follows reads as ground bytes.
                m_csiLength = 0;
                m_csiFast = {};
                m_state = State::ground;
                return p;
            }
            if (fast.simple) {
                const unsigned digit = b - unsigned('0');
                if (digit <= 9 && fast.digits < 18) {
                    fast.value = fast.value * 10 + std::int64_t(digit);
                    ++fast.digits;
                } else if (b == ';') {
                    m_params[fast.count++] = fast.value;
                    fast.value = 0;
                    fast.digits = 0;
                } else if (b == '?' && length == 0) {
                    fast.isPrivate = true;
                } else {
                    fast.simple = false;
                }
            }
            buffer[length++] = char(b);
        }
        m_csiFast = fast;
        m_csiLength = length;
        return p;
    }
    case State::osc: {
        const char* stop = findStringEnd(p, end);
        const std::size_t length = std::size_t(stop - p);
        if (m_oscBytes.size() + length > kMaxOscLength) {
            m_oscBytes = std::string(); // give the memory back
            m_state = State::stringDiscard;
            return stop;
        }
        m_oscBytes.append(p, length);
        if (stop == end)
            return end;
        if (static_cast<unsigned char>(*stop) == kBel) {
            m_state = State::ground;
            emitOsc(onToken);
        } else {
            m_state = State::oscEscape;
        }
        return stop + 1;
    }
    case State::oscEscape:
        if (*p == '\\') {
            m_state = State::ground;
            emitOsc(onToken);
            return p + 1;
        }
        // An unterminated OSC followed by a new escape: the OSC is dropped, the escape read.
        m_oscBytes.clear();
        m_state = State::escape;
        return p;
    case State::stringDiscard: {
        const char* stop = findStringEnd(p, end);
        if (stop == end)
            return end;
        m_state = static_cast<unsigned char>(*stop) == kBel ? State::ground : State::stringDiscardEscape;
        return stop + 1;
    }
    case State::stringDiscardEscape:
        if (*p == '\\') {
            m_state = State::ground;
            return p + 1;
        }
        m_state = State::escape;
        return p;
    }
    return p + 1;
}

void AnsiParser::stepEscape(unsigned char b, AnsiTokenCallback& onToken) {
    switch (b) {
    case '[':
        m_csiLength = 0;
        m_csiFast = {};
        m_state = State::csi;
        return;
    case ']':
        m_oscBytes.clear();
        m_state = State::osc;
        return;
    case 'P':
    case '^':
    case '_':
        m_state = State::stringDiscard;
        return;
    default:
        break;
    }
    if (b >= 0x20 && b <= 0x2F) {
        // ESC ( B and the like: one escape with intermediates, so the final byte never shows
        // as text.
        m_escIntermediates[0] = char(b);
        m_escIntermediateLength = 1;
        m_state = State::escapeIntermediate;
        return;
    }
    m_state = State::ground;
    onToken(AnsiToken::makeEsc(char32_t(b)));
}

void AnsiParser::emitOsc(AnsiTokenCallback& onToken) {
    if (isValidUtf8(m_oscBytes)) {
        onToken(AnsiToken::makeOsc(m_oscBytes));
    } else {
        const std::string repaired = toValidUtf8(m_oscBytes);
        onToken(AnsiToken::makeOsc(repaired));
    }
    if (m_oscBytes.capacity() > 64 * 1024)
        m_oscBytes = std::string();
    else
        m_oscBytes.clear();
}

void AnsiParser::emitCsi(unsigned char finalByte, AnsiTokenCallback& onToken) {
    const char* body = m_csiBuffer.data();
    std::size_t length = m_csiLength;
    m_csiLength = 0;

    const bool isPrivate = length > 0 && body[0] == '?';
    if (isPrivate) {
        ++body;
        --length;
    }
    char lead = 0;
    if (length > 0 && (body[0] == '>' || body[0] == '=')) {
        lead = body[0];
        ++body;
        --length;
    }
    std::size_t trailing = length;
    while (trailing > 0 && static_cast<unsigned char>(body[trailing - 1]) >= 0x20 &&
           static_cast<unsigned char>(body[trailing - 1]) <= 0x2F)
        --trailing;
    std::size_t intermediateLength = length - trailing;
    std::memcpy(m_intermediates.data(), body + trailing, intermediateLength);
    if (lead)
        m_intermediates[intermediateLength++] = lead;
    length = trailing;

    std::size_t count = 0;
    std::size_t valueCount = 0;
    bool hasGroups = false;
    const char* const bodyEnd = body + length;
    const char* piece = body;
    while (true) {
        const char* pieceEnd = piece;
        bool isGroup = false;
        while (pieceEnd < bodyEnd && *pieceEnd != ';')
            isGroup |= *pieceEnd++ == ':';
        if (isGroup) {
            hasGroups = true;
            m_params[count] = 0;
            std::uint8_t values = 0;
            const char* value = piece;
            while (true) {
                const char* valueEnd = static_cast<const char*>(std::memchr(value, ':', std::size_t(pieceEnd - value)));
                if (!valueEnd)
                    valueEnd = pieceEnd;
                m_subValues[valueCount++] = parseParameter(value, valueEnd);
                ++values;
                if (valueEnd == pieceEnd)
                    break;
                value = valueEnd + 1;
            }
            m_subCounts[count] = values;
        } else {
            m_params[count] = parseParameter(piece, pieceEnd);
            m_subCounts[count] = 0;
        }
        ++count;
        if (pieceEnd == bodyEnd)
            break;
        piece = pieceEnd + 1;
    }

    AnsiToken token = AnsiToken::makeCsi(std::span(m_params.data(), count),
                                         std::string_view(m_intermediates.data(), intermediateLength), char32_t(finalByte),
                                         isPrivate);
    if (hasGroups)
        token.subParameters = {std::span(m_subCounts.data(), count), std::span(m_subValues.data(), valueCount)};
    onToken(token);
}

} // namespace kelvra
