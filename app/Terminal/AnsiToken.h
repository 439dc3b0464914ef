#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/StyledText.h"

namespace kelvra {

// One token of a terminal's output stream, as AnsiParser hands it to its callback. The views
// (text, params, intermediates) point into the parser and are valid only during the callback;
// copy into an OwnedAnsiToken to keep one.
struct AnsiToken final {
    enum class Kind : std::uint8_t { text, control, csi, osc, esc };

    Kind kind = Kind::text;
    // text: the decoded run (valid UTF-8). osc: the whole payload between the opener and the
    // terminator, decoded as UTF-8.
    std::string_view text;
    // control: the C0 byte (anything below 0x20 but ESC).
    std::uint8_t control = 0;
    // csi: one integer per ";"-separated parameter; a piece that is not a plain decimal number
    // (a ":" group among them) reads as 0.
    std::span<const std::int64_t> params;
    // csi: the ":" groups of the parameters ("38:2:255:0:0"), empty when the sequence had none.
    CsiSubParameters subParameters;
    // csi: the trailing intermediate bytes followed by a leading ">" or "=". esc: the intermediate
    // bytes between ESC and the final byte (ESC ( B gives "(").
    std::string_view intermediates;
    // csi: the final byte. esc: the byte that ends the escape (the byte after ESC when there are
    // no intermediates). Bytes from 0x80 up stand for U+0080 to U+00FF.
    char32_t final = 0;
    // csi: the sequence began with "?".
    bool isPrivate = false;

    // csi: parameter `i`, or `fallback` when there is none.
    std::int64_t param(std::size_t i, std::int64_t fallback = 0) const { return i < params.size() ? params[i] : fallback; }
    // csi: parameter `i` as a repeat count: missing, zero or negative counts as 1.
    std::int64_t count(std::size_t i = 0) const { return i < params.size() && params[i] >= 1 ? params[i] : 1; }
    // csi: 1-based position parameter `i` as an index: missing, zero or negative gives 0.
    std::int64_t index(std::size_t i) const { return i < params.size() && params[i] >= 1 ? params[i] - 1 : 0; }

    static AnsiToken makeText(std::string_view text) {
        AnsiToken t;
        t.kind = Kind::text;
        t.text = text;
        return t;
    }
    static AnsiToken makeControl(std::uint8_t byte) {
        AnsiToken t;
        t.kind = Kind::control;
        t.control = byte;
        return t;
    }
    static AnsiToken makeOsc(std::string_view payload) {
        AnsiToken t;
        t.kind = Kind::osc;
        t.text = payload;
        return t;
    }
    static AnsiToken makeEsc(char32_t final, std::string_view intermediates = {}) {
        AnsiToken t;
        t.kind = Kind::esc;
        t.final = final;
        t.intermediates = intermediates;
        return t;
    }
    static AnsiToken makeCsi(std::span<const std::int64_t> params, std::string_view intermediates, char32_t final,
                             bool isPrivate = false) {
        AnsiToken t;
        t.kind = Kind::csi;
        t.params = params;
        t.intermediates = intermediates;
        t.final = final;
        t.isPrivate = isPrivate;
        return t;
    }
};

// An AnsiToken that owns its data: for keeping tokens past the callback and for comparing them.
struct OwnedAnsiToken final {
    AnsiToken::Kind kind = AnsiToken::Kind::text;
    std::string text;
    std::uint8_t control = 0;
    std::vector<std::int64_t> params;
    std::vector<std::uint8_t> subParameterCounts;
    std::vector<std::int64_t> subParameterValues;
    std::string intermediates;
    char32_t final = 0;
    bool isPrivate = false;

    OwnedAnsiToken() = default;
    explicit OwnedAnsiToken(const AnsiToken& token);

    // A view onto this token's data, valid while it lives unchanged.
    AnsiToken view() const;

    bool operator==(const OwnedAnsiToken&) const = default;
};

// A readable form for test failures, e.g. csi([2], "", 'J').
std::string describe(const OwnedAnsiToken& token);
inline std::ostream& operator<<(std::ostream& out, const OwnedAnsiToken& token) { return out << describe(token); }

} // namespace kelvra
