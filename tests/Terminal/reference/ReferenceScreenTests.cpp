// Differential tests: the same bytes go to two emulators and the visible text and colours of
// the final screens are compared. The built-in grid emulator is compared with Debian's libvterm.
// The libghostty-vt engine is compared with the built-in emulator: while that engine runs on our
// own implementation of the library's calls over libvterm, comparing it with libvterm would
// compare libvterm with itself.
//
// Documented mask: where the built-in emulator deliberately differs from a full terminal, the
// comparison does not look.
//  1. Dim is not compared: libvterm has no dim attribute.
//  2. The style of blank cells is not compared: the built-in emulator erases to plain blanks
//     (no background-colour erase), the others erase with the current background.
//  3. A wide character takes one cell in the built-in emulator and two in the others; rows are
//     compared as sequences of characters (the right half of a wide character is none), and
//     cursor columns as the character the cursor is on.
//  4. The built-in emulator has no alternate screen: the session resets it when a program
//     enters one and shows command blocks again when it leaves. So entering (CSI ? 1049 h)
//     resets the built-in emulator, and the screens are compared just before each exit
//     (CSI ? 1049 l, ? 1047 l, ? 47 l) and not again until the next entry.
//  5. Generated streams follow a scroll-region change with an explicit cursor position: the
//     built-in emulator puts the cursor at the region's top, the others at the home position.
#include <vterm.h>

#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "Terminal/AnsiParser.h"
#include "Terminal/Ghostty/GhosttyGridEngine.h"
#include "Terminal/Grapheme.h"
#include "Terminal/TerminalGridModel.h"

using namespace kelvra;

namespace {

struct CellView {
    std::string text;
    TextStyle style;
    bool wide = false;
    bool continuation = false; // the right half of a wide character

    bool blank() const { return text == " " || text.empty(); }
};

using Row = std::vector<CellView>;

TermColor fromVterm(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return TermColor::standard();
    if (VTERM_COLOR_IS_INDEXED(&color))
        return TermColor::ansi(color.indexed.idx);
    return TermColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

class ReferenceTerminal final {
public:
    ReferenceTerminal(int columns, int rows) : m_vt(vterm_new(rows, columns)), m_columns(columns), m_rows(rows) {
        vterm_set_utf8(m_vt, 1);
        m_screen = vterm_obtain_screen(m_vt);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
    }
    ~ReferenceTerminal() { vterm_free(m_vt); }
    ReferenceTerminal(const ReferenceTerminal&) = delete;
    ReferenceTerminal& operator=(const ReferenceTerminal&) = delete;

    void write(std::string_view bytes) { vterm_input_write(m_vt, bytes.data(), bytes.size()); }

    std::vector<Row> screen() const {
        std::vector<Row> rows;
        for (int r = 0; r < m_rows; ++r) {
            Row row;
            for (int c = 0; c < m_columns; ++c) {
                CellView view = cellAt(r, c);
                if (view.text.empty())
                    view.text = " ";
                row.push_back(view);
                if (view.wide)
                    ++c;
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // One entry per column; the right half of a wide character is a continuation cell.
    std::vector<Row> columns() const {
        std::vector<Row> rows;
        for (int r = 0; r < m_rows; ++r) {
            Row row;
            for (int c = 0; c < m_columns; ++c)
                row.push_back(cellAt(r, c));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    GridCursorPosition cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
        return {pos.row, pos.col};
    }

private:
    CellView cellAt(int row, int column) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(m_screen, VTermPos{row, column}, &cell);
        CellView view;
        if (cell.chars[0] == 0xFFFFFFFF) {
            view.continuation = true;
            return view;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
            Grapheme::appendUtf8(view.text, cell.chars[i]);
        view.style.foreground = fromVterm(cell.fg, true);
        view.style.background = fromVterm(cell.bg, false);
        view.style.bold = cell.attrs.bold;
        view.style.italic = cell.attrs.italic;
        view.style.underline = cell.attrs.underline != 0;
        view.style.inverse = cell.attrs.reverse;
        view.style.strikethrough = cell.attrs.strike;
        view.wide = cell.width > 1;
        return view;
    }

    VTerm* m_vt;
    VTermScreen* m_screen = nullptr;
    int m_columns;
    int m_rows;
};

std::size_t nextAlternateExit(std::string_view stream, std::size_t from) {
    std::size_t best = stream.size();
    for (std::string_view exit : {"\x1B[?1049l", "\x1B[?1047l", "\x1B[?47l"})
        best = std::min(best, std::min(stream.find(exit, from), stream.size()));
    return best;
}

std::vector<Row> screenOf(GridEngine& grid) {
    std::vector<Row> rows;
    for (const StyledLine& line : grid.styledLines()) {
        Row row;
        for (const StyledRun& run : line.runs)
            for (std::size_t i = 0; i < run.text.size();) {
                const std::size_t end = Grapheme::clusterEnd(run.text, i);
                row.push_back({run.text.substr(i, end - i), run.style});
                i = end;
            }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string rowText(const Row& row) {
    std::string text;
    for (const auto& cell : row)
        text += cell.text;
    return text;
}

// Compares two screens under the documented mask; returns a description of every difference and
// adds the number of non-blank cells compared to `compared`.
std::string differences(const std::vector<Row>& ours, const std::vector<Row>& reference, std::size_t& compared) {
    std::ostringstream out;
    for (std::size_t r = 0; r < ours.size() && r < reference.size(); ++r) {
        Row a = ours[r], b = reference[r];
        while (!a.empty() && a.back().blank())
            a.pop_back();
        while (!b.empty() && b.back().blank())
            b.pop_back();
        if (rowText(a) != rowText(b)) {
            out << "row " << r << " text\n  built-in: [" << rowText(a) << "]\n  other: [" << rowText(b)
                << "]\n";
            continue;
        }
        for (std::size_t c = 0; c < a.size(); ++c) {
            if (a[c].blank())
                continue;
            ++compared;
            TextStyle x = a[c].style, y = b[c].style;
            x.dim = y.dim = false;
            if (!(x == y)) {
                out << "row " << r << " cell " << c << " [" << a[c].text << "] style differs: fg " << int(x.foreground.kind())
                    << "/" << x.foreground.index() << " vs " << int(y.foreground.kind()) << "/" << y.foreground.index() << ", bg "
                    << int(x.background.kind()) << "/" << x.background.index() << " vs " << int(y.background.kind()) << "/"
                    << y.background.index() << ", bold " << x.bold << "/" << y.bold << ", inverse " << x.inverse << "/"
                    << y.inverse << ", underline " << x.underline << "/" << y.underline << "\n";
                break;
            }
        }
    }
    return out.str();
}

// The built-in emulator fed as the session feeds it: parsed tokens, and a reset whenever a
// program enters the alternate screen (mask 4).
class SessionGrid final {
public:
    SessionGrid(int columns, int rows) : m_grid(columns, rows) {}

    void feed(std::string_view bytes) {
        m_parser.feed(bytes, [&](const AnsiToken& token) {
            if (token.kind == AnsiToken::Kind::csi && token.isPrivate && token.intermediates.empty() &&
                !token.params.empty() && (token.params[0] == 1049 || token.params[0] == 1047 || token.params[0] == 47)) {
                if (token.final == 'h') {
                    m_grid.reset();
                    m_comparable = true;
                }
                return;
            }
            m_grid.handle(token);
        });
    }

    // Whether the grid shows what a terminal would: from the start and from each alternate-screen
    // entry up to the exit.
    bool comparable() const { return m_comparable; }
    void leaveAlternateScreen() { m_comparable = false; }
    TerminalGridModel& grid() { return m_grid; }

private:
    AnsiParser m_parser;
    TerminalGridModel m_grid;
    bool m_comparable = true;
};

// Feeds a stream to the built-in emulator as the session does and, as raw bytes, to another
// terminal (`Other`: write(bytes), screen() and cursor() in characters), comparing the screens
// and the cursors before every alternate-screen exit and at the end.
template <typename Other>
class DifferentialRun final {
public:
    DifferentialRun(int columns, int rows) : m_grid(columns, rows), m_other(columns, rows) {}

    std::string run(std::string_view stream) {
        std::string report;
        std::size_t start = 0;
        for (;;) {
            const std::size_t exit = nextAlternateExit(stream, start);
            feed(stream.substr(start, exit - start));
            if (m_grid.comparable())
                report += compare();
            if (exit == stream.size())
                break;
            m_grid.leaveAlternateScreen();
            const std::size_t end = stream.find('l', exit) + 1;
            feed(stream.substr(exit, end - exit));
            start = end;
        }
        return report;
    }

    std::size_t comparedCells() const { return m_compared; }

private:
    void feed(std::string_view bytes) {
        m_other.write(bytes);
        m_grid.feed(bytes);
    }

    std::string compare() {
        std::string report = differences(screenOf(m_grid.grid()), m_other.screen(), m_compared);
        const GridCursorPosition cursor = m_other.cursor();
        if (m_grid.grid().cursorRow() != cursor.row || m_grid.grid().cursorCol() != cursor.col)
            report += "cursor " + std::to_string(m_grid.grid().cursorRow()) + "," +
                      std::to_string(m_grid.grid().cursorCol()) + " vs " + std::to_string(cursor.row) + "," +
                      std::to_string(cursor.col) + "\n";
        return report;
    }

    SessionGrid m_grid;
    Other m_other;
    std::size_t m_compared = 0;
};

// The libghostty-vt engine as the other side of a run against the built-in emulator.
class GhosttyScreen final {
public:
    GhosttyScreen(int columns, int rows) : m_engine(GhosttyGridEngine::create(columns, rows)) {}

    void write(std::string_view bytes) { m_engine->feedRaw(bytes); }
    std::vector<Row> screen() { return screenOf(*m_engine); }
    // The cursor's column as the character it is on (mask 3).
    GridCursorPosition cursor() {
        const TerminalGridFrame frame = TerminalGridFrame::fromGrid(*m_engine);
        return {m_engine->cursorRow(), frame.characterAt(m_engine->cursorRow(), m_engine->cursorCol())};
    }

private:
    std::unique_ptr<GhosttyGridEngine> m_engine;
};

// libvterm as the other side; built as a ReferenceTerminal with the cursor column counted in
// characters.
class VtermScreen final {
public:
    VtermScreen(int columns, int rows) : m_terminal(columns, rows) {}

    void write(std::string_view bytes) { m_terminal.write(bytes); }
    std::vector<Row> screen() const { return m_terminal.screen(); }
    GridCursorPosition cursor() const {
        GridCursorPosition cursor = m_terminal.cursor();
        const Row cells = m_terminal.columns()[std::size_t(cursor.row)];
        cursor.col -= std::count_if(cells.begin(), cells.begin() + cursor.col,
                                    [](const CellView& c) { return c.continuation; });
        return cursor;
    }

private:
    ReferenceTerminal m_terminal;
};

using VtermRun = DifferentialRun<VtermScreen>;
using GhosttyRun = DifferentialRun<GhosttyScreen>;

struct StreamCase {
    const char* name;
    std::string stream;
};

class GeneratedStreams : public ::testing::TestWithParam<StreamCase> {};

std::string lines(int count, const std::string& prefix) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += prefix + std::to_string(i) + "\r\n";
    return out;
}

} // namespace

TEST_P(GeneratedStreams, SameScreenAsReference) {
    VtermRun run(40, 12);
    EXPECT_EQ(run.run(GetParam().stream), "");
}

TEST_P(GeneratedStreams, GhosttyEngineSameScreenAsBuiltin) {
    GhosttyRun run(40, 12);
    EXPECT_EQ(run.run(GetParam().stream), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reference, GeneratedStreams,
    ::testing::Values(
        StreamCase{"PlainText", "hello world\r\nsecond line\r\n" + lines(20, "scrolled ")},
        StreamCase{"LongLinesWrap", std::string(100, 'a') + "\r\n" + std::string(39, 'b') + "\r\nc"},
        StreamCase{"WideCharacters", "\xE4\xB8\xAD\xE6\x96\x87 text\r\n\xF0\x9F\x98\x80 ok\r\nplain"},
        StreamCase{"CombiningCharacters", "e\xCC\x81t\xC3\xA9 cafe\xCC\x81\r\nn\xCC\x83o"},
        StreamCase{"SgrRuns", "\x1B[1;31mbold red\x1B[0m \x1B[4;32munder\x1B[24m green\x1B[m \x1B[7minv\x1B[27m"
                              "\x1B[9mstrike\x1B[29m\x1B[3mital\x1B[23m\x1B[38;5;200mpal\x1B[48;2;1;2;3mrgb\x1B[39;49m\x1B[95mbright"
                              "\x1B[105mbg\x1B[0m"},
        StreamCase{"ColonSgr", "\x1B[38:5:33mpal\x1B[38:2:10:20:30mrgb\x1B[4:3mcurl\x1B[4:0mnone\x1B[m"},
        StreamCase{"CharsetAndSgr0", "a\x1B(B\x1B[mb\x1B(0lqqk\r\nx  x\r\nmqqj\x1B(B done"},
        StreamCase{"CursorMotion", "\x1B[5;10Hat\x1B[2Aup\x1B[3Bdown\x1B[4Cfwd\x1B[20Dback\x1B[1Gcol\x1B[8dvpa\x1B[Hhome"},
        StreamCase{"CursorClamps", "\x1B[99;99Hx\x1B[99Ay\x1B[99Dz\x1B[0;0Hw"},
        StreamCase{"ScrollRegion", lines(12, "row ") + "\x1B[3;8r\x1B[8;1H" + lines(4, "in ") + "\x1B[3;1H\x1BM\x1BMrev\x1B[r\x1B[12;1H"},
        StreamCase{"ScrollUpDown", lines(11, "r") + "\x1B[2S\x1B[1T\x1B[1;1H"},
        StreamCase{"EraseInDisplayAndLine", lines(11, "xxxxxxxxxxxxxxxxxxxx") + "\x1B[5;5H\x1B[J\x1B[3;3H\x1B[1J\x1B[6;1Hpartial\x1B[4G\x1B[K"
                                             "\x1B[7;1Habcdef\x1B[3G\x1B[1K\x1B[8;1Hwhole\x1B[2K"},
        StreamCase{"InsertDeleteLines", lines(11, "line ") + "\x1B[3;1H\x1B[2L\x1B[6;1H\x1B[3M\x1B[2;10r\x1B[9;1H\x1B[20L\x1B[r\x1B[1;1H"},
        StreamCase{"InsertDeleteCharacters", "abcdefghij\x1B[1;3H\x1B[2@\x1B[2;1H0123456789\x1B[2;2H\x1B[3P\x1B[3;1Hqwertyuiop\x1B[3;4H\x1B[2X"},
        StreamCase{"Tabs", "a\tb\tc\r\n\t\t\t\t\tx\r\n1234567\tz"},
        StreamCase{"BackspaceAndReturn", "abc\b\bX\rY\r\n\bq"},
        StreamCase{"AlternateScreen", "primary\r\n\x1B[?1049h\x1B[Halt screen\x1B[?1049lback\r\n\x1B[?1049h\x1B[H\x1B[2Jagain"},
        StreamCase{"SaveRestoreCursor", "\x1B[3;5H\x1B" "7\x1B[10;1Hfar\x1B" "8near"},
        StreamCase{"IndexAndNextLine", "\x1B[12;1Hbottom\x1B" "Dindex\x1B" "Enext"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DifferentialStreams, RandomCursorAddressedRedraws) {
    // Seeded random redraws from the vocabulary full-screen programs use.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        std::string stream;
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int op = 0; op < 200; ++op) {
            switch (pick(9)) {
            case 0: stream += "\x1B[" + std::to_string(pick(14)) + ";" + std::to_string(pick(44)) + "H"; break;
            case 1: stream += "\x1B[" + std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + "m"; break;
            case 2: stream += "\x1B[m"; break;
            case 3: stream += std::string(std::size_t(pick(12)), char('a' + pick(26))); break;
            case 4: stream += "\x1B[" + std::to_string(pick(3)) + "K"; break;
            case 5: stream += "\r\n"; break;
            case 6: stream += "\x1B[" + std::to_string(pick(4)) + "P"; break;
            case 7: stream += "\x1B[" + std::to_string(pick(4)) + "@"; break;
            default: stream += "\x1B[38;5;" + std::to_string(pick(256)) + "mx"; break;
            }
        }
        VtermRun run(40, 12);
        ASSERT_EQ(run.run(stream), "") << "round " << round;
        GhosttyRun ghostty(40, 12);
        ASSERT_EQ(ghostty.run(stream), "") << "libghostty-vt engine, round " << round;
    }
}

namespace {

class ProgramCaptures : public ::testing::TestWithParam<const char*> {};

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(KELVRA_TERMINAL_FIXTURES) + "/" + name + ".bin", std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

} // namespace

TEST_P(ProgramCaptures, SameScreenAsReference) {
    const std::string stream = fixture(GetParam());
    ASSERT_FALSE(stream.empty());
    VtermRun run(80, 24);
    EXPECT_EQ(run.run(stream), "");
    EXPECT_GT(run.comparedCells(), 200u); // the capture really drew something that was compared
}

TEST_P(ProgramCaptures, GhosttyEngineSameScreenAsBuiltin) {
    const std::string stream = fixture(GetParam());
    ASSERT_FALSE(stream.empty());
    GhosttyRun run(80, 24);
    EXPECT_EQ(run.run(stream), "");
    EXPECT_GT(run.comparedCells(), 200u);
}

namespace {

CellView cell(std::string text) {
    CellView view;
    view.text = std::move(text);
    return view;
}

} // namespace

TEST(DifferentialStreams, ComparisonReportsADifference) {
    std::size_t compared = 0;
    const std::vector<Row> ours{{cell("a"), cell("b")}};
    EXPECT_NE(differences(ours, {{cell("a"), cell("c")}}, compared), "");
    CellView bold = cell("b");
    bold.style.bold = true;
    EXPECT_NE(differences(ours, {{cell("a"), bold}}, compared), "");
    EXPECT_EQ(differences(ours, {{cell("a"), cell("b"), cell(" ")}}, compared), "");
}

TEST(DifferentialStreams, HarnessReportsADifference) {
    // Mask 5 in action: unmasked, the region's cursor placement differs, and the harness says so.
    VtermRun run(40, 12);
    EXPECT_NE(run.run("\x1B[3;8rX"), "");
    GhosttyRun ghostty(40, 12);
    EXPECT_NE(ghostty.run("\x1B[3;8rX"), "");
}

// Recorded at 80 x 24 with TERM=xterm-256color under script(1).
INSTANTIATE_TEST_SUITE_P(Reference, ProgramCaptures, ::testing::Values("vim", "less", "htop", "gitlog", "ls"),
                         [](const auto& row) { return std::string(row.param); });
