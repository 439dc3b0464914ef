#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Terminal/AnsiToken.h"

namespace kelvra {

// A non-owning reference to a callable taking one token; cheaper than std::function on the hot
// path, and the callable only has to outlive the feed call.
class AnsiTokenCallback final {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, AnsiTokenCallback>>>
    AnsiTokenCallback(F&& f) // NOLINT(google-explicit-constructor)
        : m_object(const_cast<void*>(static_cast<const void*>(&f))),
          m_call([](void* object, const AnsiToken& token) { (*static_cast<std::remove_reference_t<F>*>(object))(token); }) {}

    void operator()(const AnsiToken& token) const { m_call(m_object, token); }

private:
    void* m_object;
    void (*m_call)(void*, const AnsiToken&);
};

// Turns the raw byte stream of a terminal into tokens: runs of text, single C0 controls, CSI
// sequences, OSC strings and other escapes. It only tokenises: it keeps no screen state, never
// fails, and swallows DCS, PM and APC strings whole. A sequence or UTF-8 character cut by a
// chunk boundary continues with the next chunk. One parser per terminal session, used on the
// main thread.
//
// Plain text is found by scanning for the next control byte in bulk and handed over as one
// token per run, decoded once; only escape sequences go through the byte-wise state machine.
class AnsiParser final {
public:
    // Every byte in order; `onToken` runs synchronously for each token in stream order. Ends
    // with a text flush, so the text before the end of the chunk is always delivered.
    void feed(std::string_view bytes, AnsiTokenCallback onToken);

    // How many bytes at the end of `bytes` begin a UTF-8 character that is not complete yet.
    static std::size_t trailingPartialRuneLength(std::string_view bytes);

    // Longest CSI body (the bytes between "[" and the final) that is still read as a sequence.
    static constexpr std::size_t kMaxCsiLength = 128;
    // Longest OSC payload that is still delivered; a longer one is discarded to its terminator.
    static constexpr std::size_t kMaxOscLength = 4 * 1024 * 1024;

private:
    enum class State : std::uint8_t {
        ground,
        escape,
        escapeIntermediate,
        csi,
        osc,
        oscEscape,
        stringDiscard,
        stringDiscardEscape,
    };

    // Bytes from `begin` up to the next one the ground state must look at.
    const char* scanText(const char* begin, const char* end);
    const char* stepSequence(const char* p, const char* end, AnsiTokenCallback& onToken);
    void stepEscape(unsigned char b, AnsiTokenCallback& onToken);
    void flushText(AnsiTokenCallback& onToken);
    void emitText(std::string_view bytes, AnsiTokenCallback& onToken);
    void emitCsi(unsigned char finalByte, AnsiTokenCallback& onToken);
    void emitOsc(AnsiTokenCallback& onToken);

    // What the CSI loop has read so far of a body made only of digits and ";" (after an
    // optional "?"), so the common sequences need no second pass.
    struct CsiFastPath {
        bool simple = true;
        bool isPrivate = false;
        std::uint8_t digits = 0;
        std::size_t count = 0;
        std::int64_t value = 0;
    };

    State m_state = State::ground;
    // The text run collected since the last flush: always one contiguous slice of the chunk
    // being fed, because everything that ends a run (a control, ESC, the chunk's end) flushes.
    const char* m_textBegin = nullptr;
    const char* m_textEnd = nullptr;
    bool m_textIsAscii = true;
    std::array<char, kMaxCsiLength + 1> m_csiBuffer{};
    std::size_t m_csiLength = 0;
    CsiFastPath m_csiFast;
    std::string m_oscBytes;
    std::array<char, 8> m_escIntermediates{};
    std::size_t m_escIntermediateLength = 0;
    std::array<char, 4> m_pendingUtf8{};
    std::size_t m_pendingLength = 0;
    // Scratch space for the token being emitted; kept to avoid allocating per token.
    std::string m_textScratch;
    std::array<std::int64_t, kMaxCsiLength + 2> m_params{};
    std::array<std::uint8_t, kMaxCsiLength + 2> m_subCounts{};
    std::array<std::int64_t, kMaxCsiLength + 2> m_subValues{};
    std::array<char, kMaxCsiLength + 1> m_intermediates{};
};

} // namespace kelvra
