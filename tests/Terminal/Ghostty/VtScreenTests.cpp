// Our screen over libvterm's state layer against libvterm's own screen layer: the same random
// streams (text, wide and combining characters, colours, cursor moves, erases, inserts and
// deletes, scroll regions with and without side margins, selective erase, the alternate screen,
// screen-wide reverse, double-width lines) and the same resizes go to both, and after every step
// each screen row and every scrollback row must hold the same cells. The right half of a wide
// character is compared by its marker only: what else it holds is never read.
#if KELVRA_GHOSTTY_VT_OWN

#include <vterm.h>

#include <deque>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Terminal/Ghostty/Libvterm/VtTerminal.h"

using namespace kelvra::ghosttyvt;

namespace {

constexpr std::size_t kScrollback = 40;

// A cell with its combining marks, as compared.
struct Cell {
    std::uint32_t ch = 0;
    std::uint32_t fg = 0, bg = 0;
    std::uint16_t flags = 0;
    int width = 1;
    std::u32string extras;

    bool operator==(const Cell& other) const {
        if (ch == VtCell::wideTail || other.ch == VtCell::wideTail)
            return ch == other.ch;
        return ch == other.ch && fg == other.fg && bg == other.bg && flags == other.flags && width == other.width &&
               extras == other.extras;
    }
};

using Row = std::vector<Cell>;

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << "{ch " << cell.ch << " fg " << cell.fg << " bg " << cell.bg << " flags " << cell.flags << " width "
               << cell.width << " extras " << cell.extras.size() << "}";
}

Cell fromLibvterm(const VTermScreenCell& cell) {
    Cell out;
    out.ch = cell.chars[0];
    for (int i = 1; out.ch != VtCell::wideTail && i < VTERM_MAX_CHARS_PER_CELL && out.ch && cell.chars[i]; ++i)
        out.extras.push_back(char32_t(cell.chars[i]));
    out.fg = packVtermColor(cell.fg, true);
    out.bg = packVtermColor(cell.bg, false);
    out.flags = std::uint16_t((cell.attrs.bold ? VtCell::bold : 0) | (cell.attrs.italic ? VtCell::italic : 0) |
                              (cell.attrs.underline ? VtCell::underline : 0) | (cell.attrs.blink ? VtCell::blink : 0) |
                              (cell.attrs.reverse ? VtCell::inverse : 0) |
                              (cell.attrs.strike ? VtCell::strikethrough : 0));
    out.width = std::max<int>(cell.width, 1);
    return out;
}

Row fromVtRow(const VtRow& row) {
    Row out;
    std::size_t extra = 0;
    for (const VtCell& cell : row.cells) {
        out.push_back({cell.ch, cell.fg, cell.bg, cell.flags, cell.width, row.extras.substr(extra, cell.extraCount)});
        extra += cell.extraCount;
    }
    return out;
}

// libvterm's screen layer with a scrollback kept as libvterm hands it over.
class Reference final {
public:
    Reference(int columns, int rows) : m_vt(vterm_new(rows, columns)) {
        vterm_set_utf8(m_vt, 1);
        vterm_output_set_callback(m_vt, [](const char*, std::size_t, void*) {}, nullptr);
        m_screen = vterm_obtain_screen(m_vt);
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Reference::pushLine, &Reference::popLine,
        };
        vterm_screen_set_callbacks(m_screen, &callbacks, this);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
    }
    ~Reference() { vterm_free(m_vt); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    void write(const std::string& bytes) { vterm_input_write(m_vt, bytes.data(), bytes.size()); }
    void resize(int columns, int rows) { vterm_set_size(m_vt, rows, columns); }

    Row screenRow(int row, int columns) const {
        Row out;
        VTermScreenCell cell;
        for (int c = 0; c < columns; ++c) {
            vterm_screen_get_cell(m_screen, VTermPos{row, c}, &cell);
            out.push_back(fromLibvterm(cell));
        }
        return out;
    }
    const std::deque<Row>& scrollback() const { return m_scrollback; }

private:
    static int pushLine(int columns, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<Reference*>(user);
        Row row;
        for (int c = 0; c < columns; ++c)
            row.push_back(fromLibvterm(cells[c]));
        self->m_scrollback.push_back(std::move(row));
        if (self->m_scrollback.size() > kScrollback)
            self->m_scrollback.pop_front();
        return 1;
    }

    // A packed colour back in libvterm's form; the default one leaves `color` as it is.
    static void setColor(VTermColor& color, std::uint32_t packed) {
        if (colorKind(packed) == VtColorKind::palette)
            vterm_color_indexed(&color, std::uint8_t(colorValue(packed)));
        else if (colorKind(packed) == VtColorKind::rgb)
            vterm_color_rgb(&color, std::uint8_t(colorValue(packed) >> 16), std::uint8_t(colorValue(packed) >> 8),
                            std::uint8_t(colorValue(packed)));
    }

    static int popLine(int columns, VTermScreenCell* cells, void* user) {
        auto* self = static_cast<Reference*>(user);
        if (self->m_scrollback.empty())
            return 0;
        VTermState* state = vterm_obtain_state(self->m_vt);
        VTermColor fg, bg;
        vterm_state_get_default_colors(state, &fg, &bg);
        const Row& row = self->m_scrollback.back();
        for (int c = 0; c < columns; ++c) {
            VTermScreenCell& cell = cells[c];
            cell = VTermScreenCell{};
            cell.width = 1;
            cell.fg = fg;
            cell.bg = bg;
            if (std::size_t(c) >= row.size())
                continue;
            const Cell& source = row[std::size_t(c)];
            cell.chars[0] = source.ch;
            for (std::size_t i = 0; i < source.extras.size() && i + 1 < VTERM_MAX_CHARS_PER_CELL; ++i)
                cell.chars[i + 1] = source.extras[i];
            // A wide character cut at the right edge: libvterm would mark a cell past the row.
            cell.width = char(c + 1 == columns ? 1 : source.width);
            setColor(cell.fg, source.fg);
            setColor(cell.bg, source.bg);
            cell.attrs.bold = (source.flags & VtCell::bold) != 0;
            cell.attrs.italic = (source.flags & VtCell::italic) != 0;
            cell.attrs.underline = (source.flags & VtCell::underline) != 0;
            cell.attrs.blink = (source.flags & VtCell::blink) != 0;
            cell.attrs.reverse = (source.flags & VtCell::inverse) != 0;
            cell.attrs.strike = (source.flags & VtCell::strikethrough) != 0;
        }
        self->m_scrollback.pop_back();
        return 1;
    }

    VTerm* m_vt;
    VTermScreen* m_screen;
    std::deque<Row> m_scrollback;
};

// One random step: output bytes, or a resize when `columns` is set.
struct Step {
    std::string bytes;
    int columns = 0;
    int rows = 0;
};

Step randomStep(std::mt19937& random) {
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    const auto csi = [](const std::string& body) { return "\x1b[" + body; };
    switch (pick(30)) {
    case 0: return {csi(std::to_string(1 + pick(14)) + ";" + std::to_string(1 + pick(24)) + "H")};
    case 1: return {"\r\n"};
    case 2: return {std::string(std::size_t(1 + pick(30)), char('a' + pick(26)))};
    case 3: return {"\xe6\xbc\xa2\xe5\xad\x97"}; // two wide characters
    case 4: return {"e\xcc\x81\xcc\xa3"};        // a letter and two combining marks
    case 5: return {csi(std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + "m")};
    case 6: return {csi("38;2;" + std::to_string(pick(256)) + ";9;" + std::to_string(pick(256)) + "m")};
    case 7: return {csi(std::vector<std::string>{"1m", "3m", "4m", "5m", "7m", "9m", "0m", "22m", "27m"}[std::size_t(pick(9))])};
    case 8: return {csi(std::vector<std::string>{"J", "1J", "2J", "K", "1K", "2K", "?J", "?K"}[std::size_t(pick(8))])};
    case 9: return {csi(std::to_string(1 + pick(4)) + std::string(1, "@PLMXST"[pick(7)]))};
    case 10: return {csi(std::to_string(1 + pick(6)) + ";" + std::to_string(4 + pick(12)) + "r") + csi("H")};
    case 11: return {csi("r")};
    case 12: return {"\x1bM"};
    case 13: return {csi(pick(2) ? "1\"q" : "0\"q")};
    case 14: return {csi(std::vector<std::string>{"?1049h", "?1049l", "?47h", "?47l"}[std::size_t(pick(4))])};
    case 15: return {csi(pick(3) ? "?5l" : "?5h")};
    case 16: return {pick(2) ? "\x1b#6" : "\x1b#5"};
    case 17: return {csi("?69h") + csi(std::to_string(1 + pick(5)) + ";" + std::to_string(6 + pick(12)) + "s")};
    case 18: return {csi("?69l")};
    case 19: return {pick(2) ? csi("4h") : csi("4l")};
    case 20: return {"\t\b"};
    case 21: return {"", 3 + pick(22), 2 + pick(14)};
    case 22: return {"\x1b#8"};
    case 23: return {csi(std::to_string(1 + pick(5)) + std::string(1, "ABCD"[pick(4)]))};
    case 24: return {pick(2) ? "\xf0\x9f\x98\x80" : "\xc3\xa9"}; // an emoji, a precomposed letter
    case 25: return {"\x1b" "c"};
    default: return {"line " + std::to_string(pick(1000)) + "\r\n"};
    }
}

class VtScreenMatchesLibvterm : public ::testing::TestWithParam<unsigned> {};

} // namespace

TEST_P(VtScreenMatchesLibvterm, CellForCellAfterEveryStep) {
    std::mt19937 random(GetParam());
    int columns = 20, rows = 8;
    VtTerminal ours(columns, rows, kScrollback);
    Reference theirs(columns, rows);
    std::string trail;
    for (int i = 0; i < 600; ++i) {
        const Step step = randomStep(random);
        if (step.columns > 0) {
            // Scroll region and side margins are reset and the cursor goes to one of the last two
            // rows first: libvterm's state layer keeps a region that no longer fits and then
            // writes outside its line table, and with rows of text below the cursor its screen
            // layer pushes the cursor above the screen (ours keeps it on screen, see below).
            const std::string toBottom =
                "\x1b[r\x1b[?69l\x1b[" + std::to_string(rows - int(random() % 2)) + ";1H";
            ours.write(toBottom);
            theirs.write(toBottom);
            columns = step.columns;
            rows = step.rows;
            ours.resize(columns, rows);
            theirs.resize(columns, rows);
            trail += "<resize " + std::to_string(columns) + "x" + std::to_string(rows) + ">";
        } else if (step.bytes == "\x1b" "c") {
            // Our terminal leaves the alternate screen on a full reset and libvterm does not: the
            // reference is told to as well.
            ours.write(step.bytes);
            theirs.write("\x1b[?1049l\x1b" "c");
            trail += "<RIS>";
        } else {
            ours.write(step.bytes);
            theirs.write(step.bytes);
            trail += step.bytes;
        }
        SCOPED_TRACE(trail);
        for (int r = 0; r < rows; ++r) {
            VtRow row;
            ours.readViewportRow(r, row);
            ASSERT_EQ(fromVtRow(row), theirs.screenRow(r, columns)) << "row " << r << " after step " << i;
        }
        if (ours.alternateScreen())
            continue;
        ASSERT_EQ(ours.scrollbackRows(), theirs.scrollback().size()) << "after step " << i;
        const auto kept = std::int64_t(theirs.scrollback().size());
        for (std::int64_t k = 0; k < kept; ++k) {
            ours.scrollToTop();
            ours.scrollBy(k);
            VtRow row;
            ours.readViewportRow(0, row);
            Row expected = theirs.scrollback()[std::size_t(k)];
            expected.resize(std::size_t(columns));
            ASSERT_EQ(fromVtRow(row), expected) << "scrollback row " << k << " after step " << i;
        }
        ours.scrollToBottom();
    }
}

// Fewer rows with text below the cursor: rows leave the top only until the cursor's row is the
// first, so the cursor stays on the screen and what is written next lands on it.
TEST(VtScreen, NarrowingKeepsTheCursorOnTheScreen) {
    VtTerminal terminal(10, 6, kScrollback);
    terminal.write("top\x1b[6;1Hbottom\x1b[2;1H");
    terminal.resize(10, 3);
    EXPECT_EQ(terminal.cursorRow(), 0);
    EXPECT_EQ(terminal.scrollbackRows(), 1u);
    terminal.write("\x1b[2Xhere");
    VtRow row;
    terminal.readViewportRow(0, row);
    EXPECT_EQ(row.cells[0].ch, U'h');
    terminal.scrollToTop();
    terminal.readViewportRow(0, row);
    EXPECT_EQ(row.cells[0].ch, U't');
}

// A resize ends the scroll region and side margins, as other terminals do, and leaves the cursor
// where it was. libvterm clamps only their far ends to the new size, so a region whose top row the
// resize cuts off stayed set, and its next scroll moved the line table by a negative length.
// Afterwards an insert at the left edge shifts the whole line, and a line feed on the last row and
// a scroll up each move the whole screen, one row into the scrollback.
TEST(VtScreen, ResizeEndsTheScrollRegionAndMarginsKeepingTheCursor) {
    struct Case {
        const char* name;
        std::string setUp; // ends with the cursor on row 3, column 4 (counted from 0)
        int columns, rows;
    };
    const Case cases[] = {
        {"region below the new last row", "\x1b[10;20r\x1b[4;5H", 30, 5},
        {"region cut at the new last row", "\x1b[2;20r\x1b[4;5H", 30, 10},
        {"region kept whole by a taller screen", "\x1b[3;6r\x1b[4;5H", 40, 30},
        {"margins right of the new edge", "\x1b[?69h\x1b[30;60s\x1b[4;5H", 20, 24},
        {"margins cut at the new edge", "\x1b[?69h\x1b[2;60s\x1b[4;5H", 20, 24},
        {"region and margins in origin mode", "\x1b[?69h\x1b[2;60s\x1b[2;20r\x1b[?6h\x1b[3;4H", 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VtTerminal terminal(80, 24, kScrollback);
        terminal.write(c.setUp);
        ASSERT_EQ(terminal.cursorRow(), 3);
        ASSERT_EQ(terminal.cursorCol(), 4);
        terminal.resize(c.columns, c.rows);
        EXPECT_EQ(terminal.cursorRow(), 3);
        EXPECT_EQ(terminal.cursorCol(), 4);

        VtRow row;
        terminal.write("\x1b[1;1Habc\x1b[1;1H\x1b[@");
        terminal.readViewportRow(0, row);
        EXPECT_EQ(row.cells[0].ch, 0u);
        EXPECT_EQ(row.cells[1].ch, U'a');

        const std::size_t kept = terminal.scrollbackRows();
        terminal.write("\x1b[" + std::to_string(c.rows) + ";1Hx\n\x1b[S\x1b[T\x1b[L\x1b[M\x1bM");
        EXPECT_EQ(terminal.scrollbackRows(), kept + 2);
        terminal.readViewportRow(c.rows - 2, row);
        EXPECT_EQ(row.cells[0].ch, U'x');
    }
}

// A resize between two pieces of one sequence leaves the sequence whole: nothing of it shows as
// text. Inside a control string the region ends after the string, and a line feed on the last
// row then scrolls the whole screen.
TEST(VtScreen, ResizeBetweenPiecesOfASequenceKeepsItWhole) {
    struct Case {
        const char* name;
        std::string before, after;
        std::u32string shown;
    };
    const Case cases[] = {
        {"escape", "\x1b[10;20r\x1b", "[2CV", U"  V"},
        {"control sequence", "\x1b[10;20r\x1b[3", "1mV", U"V"},
        {"title", "\x1b[10;20r\x1b]0;ti", "tle\x07V", U"V"},
        {"title ended by ESC \\", "\x1b[10;20r\x1b]0;ti\x1b", "\\V", U"V"},
        {"device control string", "\x1b[10;20r\x1bP+q", "6b64\x1b\\V", U"V"},
        {"title and a region in one piece", "\x1b]0;ti", "tle\x07\x1b[10;20r\x1b[HV", U"V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VtTerminal terminal(20, 24, kScrollback);
        terminal.write(c.before);
        terminal.resize(20, 5);
        terminal.write(c.after);
        VtRow row;
        terminal.readViewportRow(0, row);
        std::u32string shown;
        for (const VtCell& cell : row.cells)
            shown += cell.ch ? char32_t(cell.ch) : U' ';
        EXPECT_EQ(shown, c.shown + std::u32string(20 - c.shown.size(), U' '));
        terminal.write("\x1b[5;1H\n");
        EXPECT_EQ(terminal.scrollbackRows(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, VtScreenMatchesLibvterm, ::testing::Range(1u, 41u));

#endif
