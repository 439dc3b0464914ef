#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Theme/Theme.h"
#include "core/StoreJson.h"
#include "core/Uuid.h"

namespace kelvra {

// A terminal colour: the terminal's default, a palette index, or a direct RGB value.
class TermColor final {
public:
    enum class Kind : std::uint8_t { standard, ansi, rgb };

    constexpr TermColor() = default;
    static constexpr TermColor standard() { return TermColor(); }
    static constexpr TermColor ansi(std::int64_t index) { return TermColor(Kind::ansi, index); }
    static constexpr TermColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return TermColor(Kind::rgb, std::int64_t(r) << 16 | std::int64_t(g) << 8 | b);
    }

    Kind kind() const { return m_kind; }
    // The palette index of an `ansi` colour.
    std::int64_t index() const { return m_value; }
    std::uint8_t red() const { return std::uint8_t(m_value >> 16); }
    std::uint8_t green() const { return std::uint8_t(m_value >> 8); }
    std::uint8_t blue() const { return std::uint8_t(m_value); }

    // The colour to draw with; `standard` gives the theme's foreground as a foreground and no
    // colour (the view's own background) as a background. Indexes outside 0-255 are clamped.
    std::optional<Color> resolve(const Theme& theme, bool isForeground) const;

    bool operator==(const TermColor&) const = default;

private:
    constexpr TermColor(Kind kind, std::int64_t value) : m_kind(kind), m_value(value) {}

    Kind m_kind = Kind::standard;
    std::int64_t m_value = 0;
};

// The ":"-separated groups of a control sequence's parameters ("38:2:255:0:0"). `counts` is empty
// when the sequence had no group, else holds one entry per parameter: how many of `values` (taken
// in order) belong to it, 0 for a plain parameter.
struct CsiSubParameters final {
    std::span<const std::uint8_t> counts;
    std::span<const std::int64_t> values;
};

// Colours and flags of a run of text. A plain value copied into every recorded cell.
struct TextStyle final {
    TermColor foreground;
    TermColor background;
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool inverse = false;

    static constexpr TextStyle plain() { return TextStyle(); }

    // Applies the parameters of one SGR sequence (CSI ... m) in place.
    void applySGR(std::span<const std::int64_t> params);
    // The same, where a parameter that came as a ":" group (38:2:r:g:b, 38:2:cs:r:g:b, 38:5:n,
    // the 48 and 58 forms, 4:n) sets what it names instead of reading as 0, which would reset
    // the style. A group this does not know changes nothing.
    void applySGR(std::span<const std::int64_t> params, CsiSubParameters groups);

    // The colour to paint behind a cell, or none for the default background.
    std::optional<Color> resolvedBackground(const Theme& theme) const;

    bool operator==(const TextStyle&) const = default;
};

struct StyledRun final {
    std::string text; // UTF-8
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
};

// One line of styled terminal text. The identifier is for views and is not stored: a line read
// back from a file gets a fresh one.
struct StyledLine final {
    // Whoever changes a line's runs gives it a new id (the block recorder does on every write):
    // views keep a line they already show when its id is unchanged, without reading its text.
    Uuid id = Uuid::random();
    std::vector<StyledRun> runs;

    StyledLine() = default;
    explicit StyledLine(std::vector<StyledRun> lineRuns) : runs(std::move(lineRuns)) {}
    StyledLine(std::initializer_list<StyledRun> lineRuns) : runs(lineRuns) {}

    std::string plainText() const;
    bool isEmpty() const;

    bool operator==(const StyledLine&) const = default;
};

Json toJson(const TermColor& color);
Json toJson(const TextStyle& style);
Json toJson(const StyledRun& run);
Json toJson(const StyledLine& line);

// Strict readers: throw DecodeError on a missing key, a wrong type or an enumeration object
// without exactly one known case. Unknown keys are ignored.
TermColor termColorFromJson(const Json& json);
TextStyle textStyleFromJson(const Json& json);
StyledRun styledRunFromJson(const Json& json);
StyledLine styledLineFromJson(const Json& json);

} // namespace kelvra
