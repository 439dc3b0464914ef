#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "Terminal/AnsiToken.h"
#include "Terminal/StyledText.h"
#include "Terminal/TerminalCellPen.h"

namespace kelvra {

// Turns the token stream of one running command into the block's output lines. Not a screen:
// no width, no wrapping; it keeps every printed line up to a line cap and honours only what
// line-oriented programs use to draw progress lines and colours (CR, BS, HT, LF, erase in line
// and display, cursor moves, SGR). The session creates one per block, feeds it every token
// while the block runs outside the alternate screen, and takes snapshots of it.
class BlockRecorder final {
public:
    static constexpr std::int64_t kDefaultMaxLines = 10'000;
    // Cursor moves from the stream (CUF, CHA, CUP) stop at this column, so one sequence cannot
    // pad a line with billions of spaces. Printed text still grows a line past it.
    static constexpr std::int64_t kMaxMoveColumn = 4096;

    explicit BlockRecorder(std::int64_t maxLines = kDefaultMaxLines);

    void handle(const AnsiToken& token);

    // The live output: every line, less an empty last line unless an erase just emptied it
    // (a progress line being redrawn stays visible).
    std::vector<StyledLine> snapshot();
    // Brings `lines` to what snapshot() would return now, looking only at the lines from the
    // first one changed since the last call and copying only those that changed. For the one
    // caller that keeps the live output between chunks: pass the vector this call filled last
    // time, unmodified, or an empty one. With 10,000 lines a full snapshot per chunk would copy
    // every line every time.
    void updateSnapshot(std::deque<StyledLine>& lines);
    // The output kept when the block ends: trailing lines emptied by an erase and then at most
    // one more empty line are left out.
    std::vector<StyledLine> finalSnapshot();
    // finalSnapshot() brought about in a vector updateSnapshot() kept, so that ending a block of
    // 10,000 lines copies only what changed since the last chunk.
    void updateFinalSnapshot(std::deque<StyledLine>& lines);

    std::int64_t truncatedLineCount() const { return m_truncatedLineCount; }
    std::int64_t cursorRow() const { return m_cursorRow; }
    std::int64_t cursorCol() const { return m_cursorCol; }
    std::int64_t lineCount() const { return std::int64_t(m_lines.size()); }

private:
    // A line dropped at the cap lends its cell storage to the next new line unless it grew past this.
    static constexpr std::size_t kRecycledCellCapacity = 1024;

    struct MutableLine {
        std::vector<PackedCell> cells;
        std::optional<StyledLine> cached;
        // The identifier of the styled form last built, kept until the line changes even when
        // the form itself went to updateSnapshot's vector instead of the cache.
        std::optional<Uuid> id;
        bool emptiedByErase = false;

        void changed() {
            cached.reset();
            id.reset();
        }
    };

    friend class TerminalCellPen;

    MutableLine& current() { return m_lines[std::size_t(m_cursorRow)]; }
    void writeText(std::string_view text);
    void handleControl(std::uint8_t control);
    // Plain sequences only: a private or intermediate form is not what its final byte names.
    void handleCsi(const AnsiToken& token);
    void applyCsi(const AnsiToken& token);
    // Printable ASCII, one cell per byte, at the cursor of `line`; moves the cursor past it.
    void writeAsciiRun(MutableLine& line, std::string_view run, std::uint32_t style);
    void write(MutableLine& line, PackedCell cell, std::int64_t column);
    static void truncate(MutableLine& line, std::int64_t column);
    static void blank(MutableLine& line, std::int64_t column);
    static void clear(MutableLine& line);
    const StyledLine& styledLine(MutableLine& line);
    StyledLine buildStyledLine(MutableLine& line) const;
    // How many of a full styled copy of the lines the final form keeps.
    template <typename Lines> std::size_t finalLineCount(const Lines& lines) const;
    void lineFeed();
    void markChanged(std::int64_t row) { m_changedFrom = std::min(m_changedFrom, std::size_t(row)); }
    void linesDropped(std::size_t count) { m_changedFrom = m_changedFrom == kNothingChanged ? m_changedFrom : m_changedFrom - std::min(m_changedFrom, count); }
    void compactIfNeeded();

    std::deque<MutableLine> m_lines;
    std::int64_t m_cursorRow = 0;
    std::int64_t m_cursorCol = 0;
    TerminalCellPen m_pen;
    std::int64_t m_maxLines;
    std::int64_t m_truncatedLineCount = 0;
    // What updateSnapshot left: m_truncatedLineCount then (how far its lines have moved since),
    // the length of its vector, and the index of the first line changed since (in m_lines).
    static constexpr std::size_t kNothingChanged = SIZE_MAX;
    std::int64_t m_updatedSnapshotTruncated = 0;
    std::size_t m_updatedSnapshotSize = 0;
    std::size_t m_changedFrom = 0;
};

} // namespace kelvra
