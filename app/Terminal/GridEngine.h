#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/AnsiToken.h"
#include "Terminal/StyledText.h"
#include "core/StoreJson.h"

namespace kelvra {

// Which grid engine new sessions use (the `terminalEngine` setting).
enum class TerminalEnginePreference { automatic, builtin, ghostty };

// "auto", "builtin", "ghostty".
std::string_view rawValue(TerminalEnginePreference preference);
std::optional<TerminalEnginePreference> terminalEnginePreferenceFromRawValue(std::string_view raw);
Json toJson(TerminalEnginePreference preference);
// Throws DecodeError for anything but one of the three raw values.
TerminalEnginePreference terminalEnginePreferenceFromJson(const Json& json);

struct TerminalCursorAppearance final {
    enum class Shape { block, bar, underline, hollow };

    Shape shape = Shape::block;
    bool blinking = true;

    bool operator==(const TerminalCursorAppearance&) const = default;
};

// A cell position within the viewport.
struct GridCursorPosition final {
    std::int64_t row = 0;
    std::int64_t col = 0;

    bool operator==(const GridCursorPosition&) const = default;
};

// The characters of one grid row that take two columns: their positions in the row's plain text
// (counted in grapheme clusters, as the row's other column arithmetic is), ascending. The right
// half of a wide character has no character of its own, so that copied and searched text reads
// as it was printed; character k starts at column k plus the number of listed positions below k.
using GridWideCharacters = std::vector<std::int64_t>;

// The plain text of everything an engine keeps, for find and selection copy. The index of a
// line is its absolute row number.
struct GridBufferSnapshot final {
    std::vector<std::string> lines;
    std::int64_t offset = 0; // absolute row of the first viewport row
    std::int64_t rows = 0;

    bool operator==(const GridBufferSnapshot&) const = default;
};

// A character-grid emulator as the session and the views use it. Two implementations: the
// built-in TerminalGridModel (fed parsed tokens, screen only) and the libghostty-vt engine (fed
// raw bytes, with scrollback). The scrolling members have defaults for an engine without
// scrollback. Main thread only; owned by one session.
class GridEngine {
public:
    virtual ~GridEngine() = default;

    virtual std::int64_t columns() const = 0;
    virtual std::int64_t rows() const = 0;
    virtual std::int64_t cursorRow() const = 0;
    virtual std::int64_t cursorCol() const = 0;
    virtual bool cursorVisible() const = 0;
    virtual TerminalCursorAppearance cursorAppearance() const = 0;
    // Moves whenever anything the lines, the cursor or the viewport show may have changed.
    virtual std::uint64_t generation() const = 0;
    // true: feed raw bytes through feedRaw; false: parsed tokens through handle.
    virtual bool prefersRawInput() const = 0;
    virtual void handle(const AnsiToken& token) = 0;
    virtual void feedRaw(std::string_view bytes) = 0;
    // Values below 2 count as 2.
    virtual void resize(std::int64_t columns, std::int64_t rows) = 0;
    virtual void reset() = 0;
    // Exactly `rows()` lines, viewport top first; valid until the engine changes.
    virtual const std::vector<StyledLine>& styledLines() = 0;
    // The wide characters of each row of styledLines(), or no rows at all when every character
    // takes one column (the built-in engine's rule); valid until the engine changes.
    virtual const std::vector<GridWideCharacters>& wideCharacters();

    virtual bool supportsScrollback() const { return false; }
    virtual std::int64_t scrollbackRowsBelowViewport() const { return 0; }
    virtual bool activeScreenIsAlternate() const { return false; }
    virtual std::optional<GridCursorPosition> viewportCursor() const;
    virtual void scrollViewportByRows(std::int64_t) {}
    virtual void scrollViewportToBottom() {}
    virtual void scrollViewportToTop() {}
    virtual GridBufferSnapshot bufferSnapshot();
    virtual std::int64_t viewportTopAbsoluteRow() const { return 0; }
    virtual void scrollViewportToAbsoluteRow(std::int64_t) {}
};

// The picture of a grid that the session publishes and the views draw.
struct TerminalGridFrame final {
    struct Cursor {
        std::int64_t row = 0; // viewport row
        std::int64_t column = 0;
        TerminalCursorAppearance appearance;

        bool operator==(const Cursor&) const = default;
    };

    std::vector<StyledLine> lines;
    // Per row of `lines`, the characters that take two columns; rows past its end have none.
    std::vector<GridWideCharacters> wideCharacters;
    std::int64_t columns = 0;
    std::int64_t viewportTop = 0;
    std::optional<Cursor> cursor;

    // Reads the lines before the cursor: an engine may refresh its cursor while it rebuilds them.
    static TerminalGridFrame fromGrid(GridEngine& grid);

    // Where character `character` of row `row` is drawn: the first of its columns.
    std::int64_t columnOf(std::int64_t row, std::int64_t character) const;
    // The character drawn in `column` of row `row` (either half of a wide character gives that
    // character), for turning a pointer position into a character position.
    std::int64_t characterAt(std::int64_t row, std::int64_t column) const;

    bool operator==(const TerminalGridFrame&) const = default;
};

} // namespace kelvra
