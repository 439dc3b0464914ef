#include "Blocks/GridCanvas.h"
#include "Blocks/GridRowView.h"
#include "StyledWith.h"

#include "Terminal/StyledTextFormat.h"
#include "support/ManualScheduler.h"
#include "support/PictureCompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace kelvra {
namespace {

using Cell = TerminalCellMetrics::CellSize;
using test::styled;

const Cell cell{8, 16};

StyledRun run(std::string text, TextStyle style = {}) { return {std::move(text), style}; }

TextStyle background(std::int64_t ansi) {
    TextStyle s;
    s.background = TermColor::ansi(ansi);
    return s;
}

GridRowView row(StyledLine line, const Theme& theme = Theme::named("Dark")) {
    return GridRowView{std::move(line), std::nullopt, {}, cell, std::make_shared<const Theme>(theme), 13};
}

TEST(GridRowView, AnchoredRunsSkipBlankRunsUnlessUnderlinedOrStruck) {
    TextStyle underlined;
    underlined.underline = true;
    TextStyle struck;
    struck.strikethrough = true;
    const auto runs = row({run("ab"), run("   "), run(""), run("é"), run("  ", underlined), run(" ", struck), run("x")})
                          .anchoredRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].startColumn, 0);
    EXPECT_EQ(runs[1].startColumn, 5); // "é" is one column whatever its byte length
    EXPECT_EQ(runs[2].startColumn, 6);
    EXPECT_EQ(runs[3].startColumn, 8);
    EXPECT_EQ(runs[4].startColumn, 9);
    EXPECT_EQ(runs[4].run.text, "x");
}

TEST(GridRowView, BackgroundSpansMergeAdjacentEqualColoursAndSplitOnDefault) {
    const Theme& theme = Theme::named("Dark");
    const auto spans = row({run("ab", background(1)), run("c", background(1)), run("d"), run("ef", background(1)),
                            run("g", background(2))})
                           .backgroundSpans();
    const Color red = *background(1).resolvedBackground(theme);
    const Color green = *background(2).resolvedBackground(theme);
    const std::vector<GridRowView::BackgroundSpan> expected{{0, 3, red}, {4, 2, red}, {6, 1, green}};
    EXPECT_EQ(spans, expected);
}

TEST(GridRowView, InverseVideoGivesABackgroundSpan) {
    TextStyle inverse;
    inverse.inverse = true;
    const auto spans = row({run("  "), run("ab", inverse)}).backgroundSpans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].startColumn, 2);
    EXPECT_EQ(spans[0].cellCount, 2);
}

TEST(GridRowView, EqualityIgnoresLineIdentityAndComparesThemeByName) {
    const StyledLine line{run("hello")};
    StyledLine sameRunsNewId{run("hello")};
    ASSERT_NE(line.id, sameRunsNewId.id);
    EXPECT_EQ(row(line), row(sameRunsNewId));

    Theme renamedCopy = Theme::named("Dark");
    renamedCopy.accent = Color::fromRgb(0x123456); // same name: no redraw
    EXPECT_EQ(row(line), row(line, renamedCopy));
    EXPECT_FALSE(row(line) == row(line, Theme::named("Light")));

    GridRowView selected = row(line);
    selected.selectionSpan = GridColumnRange{3, 3};
    EXPECT_FALSE(selected == row(line));
    GridRowView found = row(line);
    found.findSpans = {{{1, 2}, false}};
    GridRowView current = found;
    current.findSpans[0].isCurrent = true;
    EXPECT_FALSE(found == current);
    GridRowView bigger = row(line);
    bigger.fontSize = 14;
    EXPECT_FALSE(bigger == row(line));
}

QImage paint(const GridRowView& value, int columns = 10) {
    QImage image(int(std::ceil(value.cellSize.width)) * columns, int(value.cellSize.height),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    GridRowLayout(value).paint(image, {0, 0}, value);
    return image;
}

QColor blend(const Color& c, double opacity) {
    // Painted over transparent: premultiplied pixel of the colour at that opacity.
    return c.withOpacity(opacity).toQColor();
}

TEST(GridRowView, BlankDefaultRowDrawsNothing) {
    const QImage image = paint(row({run("          ")}));
    EXPECT_EQ(image.height(), int(cell.height));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST(GridRowView, UnderlinedSpacesAreDrawn) {
    TextStyle underlined;
    underlined.underline = true;
    GridRowView value = row({run("     ", underlined)});
    value.cellSize = TerminalCellMetrics::cellSize(value.fontSize); // the underline sits near the cell's bottom
    const QImage image = paint(value);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 0;
    EXPECT_GT(inked, 10);
}

// A run drawn by a layout of its own, as any text view would draw it.
void drawAsLayout(QPainter& painter, const StyledRun& styled, const Theme& theme, double fontSize, QPointF at) {
    const QTextCharFormat format = StyledTextFormat::attributed(styled, theme, fontSize, false);
    QTextLayout layout(QString::fromStdString(styled.text), format.font());
    layout.setFormats({QTextLayout::FormatRange{0, int(styled.text.size()), format}});
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setPosition({0, 0});
    layout.endLayout();
    layout.draw(&painter, at);
}

// Printable ASCII is drawn from a table of glyphs rather than laid out run by run; what reaches
// the screen must be what a layout of the same run draws, whatever the run's style: the same
// glyphs in the same places and colours, with the same decorations.
TEST(GridRowView, PlainTextDrawsAsItsOwnLayoutWouldInEveryStyle) {
    const Theme& theme = Theme::named("Dark");
    TextStyle bold, italic, underlined, struck, dim, coloured;
    bold.bold = true;
    italic.italic = true;
    underlined.underline = true;
    struck.strikethrough = true;
    dim.dim = true;
    coloured.foreground = TermColor::ansi(2);
    coloured.inverse = true;
    const std::vector<StyledRun> runs{run("ls -la ~/src {x} [y] 'q' \"tick\" |&^%$#@!`"), run("bold words", bold),
                                      run("italic", italic),  run("under lined  ", underlined),
                                      run("struck", struck),  run("dim", dim),
                                      run("green on default", coloured)};
    for (const StyledRun& styled : runs) {
        SCOPED_TRACE(styled.text);
        GridRowView value = row({styled}, theme);
        value.cellSize = TerminalCellMetrics::cellSize(value.fontSize);
        const int columns = int(styled.text.size()) + 1;

        QImage expected(int(std::ceil(value.cellSize.width)) * columns, int(value.cellSize.height),
                        QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            for (const auto& span : value.backgroundSpans())
                painter.fillRect(QRectF(value.cellSize.width * double(span.startColumn), 0,
                                        value.cellSize.width * double(span.cellCount), value.cellSize.height),
                                 span.color.toQColor());
            drawAsLayout(painter, styled, theme, value.fontSize, {0, 0});
        }
        const QImage drawn = paint(value, columns);
        ASSERT_EQ(drawn.size(), expected.size());
        int differing = 0, first = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                    first = y * drawn.width() + x;
        // The two ways to the glyph cache may round an edge pixel of a glyph differently.
        EXPECT_LE(differing, 2) << "first at " << first % drawn.width() << "," << first / drawn.width();
    }
}

// The canvas stands inset in its view and draws each row lower than the last: an underline or a
// strikeout must stay under its own run there, as a layout drawn in that place puts it.
TEST(GridCanvas, DecorationsStayOnTheirRunsAwayFromTheOrigin) {
    const Theme& theme = Theme::named("Dark");
    TextStyle underlined, struck;
    underlined.underline = true;
    struck.strikethrough = true;
    const std::vector<StyledRun> runs{run("plain "), run("under", underlined), run(" and "), run("struck", struck)};
    GridRowView value = row(StyledLine(runs), theme);
    value.cellSize = TerminalCellMetrics::cellSize(value.fontSize);
    const QPointF inset(12, 0);
    const std::size_t rowIndex = 2;
    const QSize size(int(std::ceil(inset.x() + value.cellSize.width * 24)),
                     int(std::ceil(value.cellSize.height * double(rowIndex + 1))));

    auto scheduler = std::make_shared<test::ManualScheduler>();
    GridCanvas canvas(scheduler);
    canvas.resize(size);
    GridRowView blank = row({run("")}, theme);
    blank.cellSize = value.cellSize;
    canvas.setRows({blank, blank, value});
    // The canvas paints its own background.
    const QColor ground = theme.background.toQColor();
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(ground);
    {
        QPainter p(&drawn);
        p.translate(inset);
        canvas.render(p, QRect(QPoint(0, 0), size));
    }

    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(ground);
    {
        QPainter p(&expected);
        p.translate(inset + QPointF(0, value.cellSize.height * double(rowIndex)));
        double x = 0;
        for (const StyledRun& styled : runs) {
            drawAsLayout(p, styled, theme, value.fontSize, {x, 0});
            x += value.cellSize.width * double(styled.text.size());
        }
    }
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y);
    // Glyph edges may round apart by a pixel or two per run; a misplaced line differs by dozens.
    EXPECT_LE(differing, 8);
}

TEST(GridRowView, SelectionOneCellWideAndFindMatchesOverIt) {
    const Theme& theme = Theme::named("Dark");
    GridRowView value = row({run("")});
    value.selectionSpan = GridColumnRange{3, 3};
    value.findSpans = {{{5, 5}, true}, {{7, 7}, false}};
    const QImage image = paint(value);
    const int y = 8;
    EXPECT_EQ(image.pixelColor(2 * 8 + 4, y).alpha(), 0);
    const QColor selected = image.pixelColor(3 * 8 + 4, y);
    EXPECT_NEAR(selected.alphaF(), 0.3, 0.01);
    EXPECT_EQ(image.pixelColor(4 * 8 + 4, y).alpha(), 0);
    EXPECT_NEAR(image.pixelColor(5 * 8 + 4, y).alphaF(), 0.6, 0.01);
    EXPECT_NEAR(image.pixelColor(7 * 8 + 4, y).alphaF(), 0.28, 0.01);
    EXPECT_NEAR(image.pixelColor(5 * 8 + 4, y).redF(), blend(theme.ansiNormal[3], 0.6).redF(), 0.02);
}

TEST(GridCanvas, RepaintsAndLaysOutOnlyChangedRows) {
    auto scheduler = std::make_shared<test::ManualScheduler>();
    GridCanvas canvas(scheduler);
    canvas.resize(80, 48);
    const Theme& dark = Theme::named("Dark");
    std::vector<GridRowView> rows{row({run("one")}), row({run("two")}), row({run("three")})};
    EXPECT_EQ(canvas.setRows(rows).size(), 3u);
    QImage image(80, 48, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        canvas.render(p, image.rect());
    }
    EXPECT_EQ(canvas.layoutsBuilt(), 3u);

    // Fresh line ids, one row's text changed: only that row is repainted and laid out again.
    std::vector<GridRowView> next{row({run("one")}), row({run("TWO")}), row({run("three")})};
    EXPECT_EQ(canvas.setRows(next), std::vector<std::size_t>{1});
    {
        QPainter p(&image);
        canvas.render(p, image.rect());
    }
    EXPECT_EQ(canvas.layoutsBuilt(), 4u);

    std::vector<GridRowView> light{row({run("one")}, Theme::named("Light")), row({run("TWO")}, Theme::named("Light"))};
    EXPECT_EQ(canvas.setRows(light), (std::vector<std::size_t>{0, 1}));
    (void)dark;
}

TEST(GridCanvas, RowsThatMovedKeepTheirLayouts) {
    auto scheduler = std::make_shared<test::ManualScheduler>();
    GridCanvas canvas(scheduler);
    canvas.resize(80, 64);
    TextStyle bold;
    bold.bold = true;
    QImage image(80, 64, QImage::Format_ARGB32_Premultiplied);
    const auto renderAll = [&] {
        QPainter p(&image);
        canvas.render(p, image.rect());
    };
    canvas.setRows({row({run("a")}), row({run("b")}), row({run("c")}), row({run("d")})});
    renderAll();
    EXPECT_EQ(canvas.layoutsBuilt(), 4u);

    // Scrolled up one row: every row is repainted where it now stands, only the new one laid out.
    EXPECT_EQ(canvas.setRows({row({run("b")}), row({run("c")}), row({run("d")}), row({run("e")})}).size(), 4u);
    renderAll();
    EXPECT_EQ(canvas.layoutsBuilt(), 5u);

    // The same text in another style is another row, and so is a row that gained a selection.
    GridRowView selected = row({run("d")});
    selected.selectionSpan = GridColumnRange{0, 0};
    canvas.setRows({row({run("c", bold)}), selected, row({run("e")}), row({run("b")})});
    renderAll();
    EXPECT_EQ(canvas.layoutsBuilt(), 7u);
}

// Paints each of the canvas's paint events into `screen` as the window system would: the parent's
// background first, then the canvas clipped to the event's region.
class PaintRecorder final : public QObject {
public:
    PaintRecorder(GridCanvas& canvas, QImage& screen, QColor background)
        : m_canvas(canvas), m_screen(screen), m_background(background) {
        canvas.installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        QPainter p(&m_screen);
        p.setClipRegion(region);
        p.fillRect(region.boundingRect(), m_background);
        m_canvas.render(p, region.boundingRect());
        ++paints;
        return false;
    }

private:
    GridCanvas& m_canvas;
    QImage& m_screen;
    QColor m_background;
};

struct Frame {
    std::vector<GridRowView> rows;
    std::optional<TerminalGridFrame::Cursor> cursor;
    std::vector<GridCanvas::LinkSegment> links;
};

struct RepaintCase {
    const char* name;
    std::function<Frame()> before;
    std::function<Frame()> after;
};

void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.name; }

class GridCanvasRepaint : public testing::TestWithParam<RepaintCase> {};

TEST_P(GridCanvasRepaint, RepaintingWhatChangedGivesTheSamePixelsAsAFullPaint) {
    const Theme& theme = Theme::named("Dark");
    const QColor background = theme.background.toQColor();
    auto scheduler = std::make_shared<test::ManualScheduler>();
    GridCanvas canvas(scheduler);
    const QSize size(12 * 8, 5 * 16);
    canvas.resize(size);
    QImage screen(size, QImage::Format_ARGB32_Premultiplied);
    screen.fill(background);
    PaintRecorder recorder(canvas, screen, background);
    const auto apply = [&](const Frame& frame) {
        canvas.setRows(frame.rows);
        canvas.setCursor(frame.cursor, true, theme.accent);
        canvas.setLinkSegments(frame.links, theme.accent);
    };
    const auto settle = [&](int paintsBefore) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recorder.paints == paintsBefore && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Anything else already queued is painted too.
        QCoreApplication::processEvents();
    };

    apply(GetParam().before());
    canvas.show();
    settle(0);
    ASSERT_GT(recorder.paints, 0);
    const int paints = recorder.paints;
    apply(GetParam().after());
    settle(paints);

    QImage full(size, QImage::Format_ARGB32_Premultiplied);
    full.fill(background);
    {
        QPainter p(&full);
        canvas.render(p, full.rect());
    }
    EXPECT_EQ(screen, full) << "what the repaints left differs from a full paint of the new frame";
}

Frame textRows(std::vector<std::string> texts, std::optional<TerminalGridFrame::Cursor> cursor = std::nullopt) {
    Frame frame;
    for (std::string& text : texts)
        frame.rows.push_back(row({run(std::move(text))}));
    frame.cursor = cursor;
    return frame;
}

TerminalGridFrame::Cursor blockCursorAt(std::int64_t row, std::int64_t column) {
    return {row, column, {TerminalCursorAppearance::Shape::block, false}};
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GridCanvasRepaint,
    testing::Values(
        RepaintCase{"ScrolledOneRowWithANewBottomRow",
                    [] { return textRows({"$ ls", "alpha", "beta", "gamma", "delta"}, blockCursorAt(4, 5)); },
                    [] { return textRows({"alpha", "beta", "gamma", "delta", "$ _"}, blockCursorAt(4, 2)); }},
        RepaintCase{"OneRowChangedInPlace", [] { return textRows({"one", "two", "three", "four", "five"}); },
                    [] { return textRows({"one", "two", "THREE!", "four", "five"}); }},
        RepaintCase{"FewerRowsLeaveBackground", [] { return textRows({"one", "two", "three", "four", "five"}); },
                    [] { return textRows({"one", "two"}); }},
        RepaintCase{"CursorMovedOverUnchangedRows",
                    [] { return textRows({"one", "two", "three"}, blockCursorAt(0, 1)); },
                    [] { return textRows({"one", "two", "three"}, blockCursorAt(2, 4)); }},
        RepaintCase{"MovedRowGainsASelectionAndAStyle",
                    [] { return textRows({"one", "two", "three", "four"}); },
                    [] {
                        Frame frame = textRows({"two", "three", "four", "five"});
                        frame.rows[1].selectionSpan = GridColumnRange{1, 3};
                        TextStyle inverse;
                        inverse.inverse = true;
                        frame.rows[2] = row({run("fo"), run("ur", inverse)});
                        return frame;
                    }},
        RepaintCase{"HoveredLinkUnderlineMoves",
                    [] {
                        Frame frame = textRows({"see https://a.example", "and more"});
                        frame.links = {{0, 4, 10}};
                        return frame;
                    },
                    [] {
                        Frame frame = textRows({"see https://a.example", "and more"});
                        frame.links = {{1, 0, 2}};
                        return frame;
                    }}),
    [](const testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

// Rows drawn by the canvas from its glyph tables and its picture, beside the same rows drawn
// plainly: the background, each run's background and its own layout, the selection, the cursor.
struct PictureRow {
    const char* name;
    std::vector<StyledRun> runs;
    std::optional<GridColumnRange> selection;
    std::optional<TerminalGridFrame::Cursor> cursor;
};

void PrintTo(const PictureRow& c, std::ostream* os) { *os << c.name; }

class GridCanvasPicture : public testing::TestWithParam<std::tuple<PictureRow, const char*>> {};

TEST_P(GridCanvasPicture, DrawsAsPlainDrawingDoes) {
    const auto& [picture, themeName] = GetParam();
    const Theme& theme = Theme::named(themeName);
    const auto shared = std::make_shared<const Theme>(theme);
    const Cell cellSize = TerminalCellMetrics::cellSize(13);
    const std::size_t rowIndex = 1; // away from the origin
    GridRowView value{StyledLine(picture.runs), picture.selection, {}, cellSize, shared, 13};
    GridRowView blank{StyledLine({run("")}), std::nullopt, {}, cellSize, shared, 13};
    const QSize size(int(std::ceil(cellSize.width * 40)), int(std::ceil(cellSize.height * 3)));

    auto scheduler = std::make_shared<test::ManualScheduler>();
    GridCanvas canvas(scheduler);
    canvas.resize(size);
    canvas.setRows({blank, value, blank});
    canvas.setCursor(picture.cursor, true, theme.accent);
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::black);
    {
        QPainter p(&drawn);
        canvas.render(p, drawn.rect());
    }

    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(theme.background.toQColor());
    {
        QPainter p(&expected);
        p.translate(0, cellSize.height * double(rowIndex));
        for (const auto& span : value.backgroundSpans())
            p.fillRect(QRectF(cellSize.width * double(span.startColumn), 0, cellSize.width * double(span.cellCount),
                              cellSize.height),
                       span.color.toQColor());
        if (const auto& s = picture.selection)
            p.fillRect(QRectF(cellSize.width * double(s->lower), 0, cellSize.width * double(s->upper - s->lower + 1),
                              cellSize.height),
                       theme.accent.withOpacity(theme.accent.opacity * 0.3).toQColor());
        for (const auto& anchored : value.anchoredRuns())
            drawAsLayout(p, anchored.run, theme, 13, {cellSize.width * double(anchored.startColumn), 0});
        p.resetTransform();
        if (picture.cursor) {
            TerminalCursorView cursor(scheduler);
            cursor.update(picture.cursor, true);
            cursor.paint(p, {cellSize.width * double(picture.cursor->column), cellSize.height * double(rowIndex)},
                         cellSize, theme.accent);
        }
    }

    const QString dirName = QStringLiteral(KELVRA_TEST_ARTIFACTS);
    QDir().mkpath(dirName);
    QImage both(size.width(), size.height() * 2, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&both);
        p.drawImage(0, 0, drawn);
        p.drawImage(0, size.height(), expected);
    }
    both.scaled(both.size() * 2)
        .save(dirName + "/grid-canvas-" + QString::fromUtf8(picture.name) + "-" + QString::fromUtf8(themeName) +
              ".png");

    int differing = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y);
    // A glyph's edge may round a pixel or two apart per run; a glyph misplaced or in another
    // colour differs by dozens, a wrong background by hundreds.
    EXPECT_LE(differing, 2 * int(picture.runs.size())) << "largest difference " << test::largestDifference(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GridCanvasPicture,
    testing::Combine(
        testing::Values(
            PictureRow{"Bold", {run("plain "), run("bold text", styled([](TextStyle& s) { s.bold = true; }))}, std::nullopt, std::nullopt},
            PictureRow{"Italic", {run("an "), run("italic run", styled([](TextStyle& s) { s.italic = true; }))}, std::nullopt, std::nullopt},
            PictureRow{"WideCJK", {run("ab "), run("漢字かな"), run(" cd")}, std::nullopt, std::nullopt},
            PictureRow{"EmojiFallback", {run("ok "), run("🙂✨"), run(" done")}, std::nullopt, std::nullopt},
            PictureRow{"Underline", {run("see "), run("under lined", styled([](TextStyle& s) { s.underline = true; }))}, std::nullopt, std::nullopt},
            PictureRow{"Inverse",
                       {run("x "), run("inverse", styled([](TextStyle& s) { s.inverse = true; })),
                        run(" green on yellow", styled([](TextStyle& s) {
                                s.foreground = TermColor::ansi(2);
                                s.background = TermColor::ansi(3);
                            }))},
                       std::nullopt,
                       std::nullopt},
            PictureRow{"DimAndColours",
                       {run("dim ", styled([](TextStyle& s) { s.dim = true; })),
                        run("blue ", styled([](TextStyle& s) { s.foreground = TermColor::ansi(4); })),
                        run("bold red", styled([](TextStyle& s) {
                                s.bold = true;
                                s.foreground = TermColor::ansi(1);
                            }))},
                       std::nullopt,
                       std::nullopt},
            PictureRow{"Selection", {run("selected words here")}, GridColumnRange{3, 12}, std::nullopt},
            PictureRow{"Cursor",
                       {run("$ make all")},
                       std::nullopt,
                       TerminalGridFrame::Cursor{1, 4, {TerminalCursorAppearance::Shape::block, false}}}),
        testing::Values("Dark", "Light")),
    [](const testing::TestParamInfo<GridCanvasPicture::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param);
    });

TEST(TerminalCursorView, MarkByFocusAndShape) {
    using Shape = TerminalCursorAppearance::Shape;
    using Mark = TerminalCursorView::Mark;
    const Color c = Color::fromRgb(0x3366FF);
    const Color soft = c.withOpacity(0.7);
    const Cell narrow{1.5, 16};
    struct Case {
        Shape shape;
        bool focused;
        Cell cell;
        Mark mark;
    };
    const Case cases[] = {
        {Shape::block, true, cell, {QRectF(0, 0, 8, 16), soft, false}},
        {Shape::bar, true, cell, {QRectF(0, 0, 2, 16), c, false}},
        {Shape::bar, true, narrow, {QRectF(0, 0, 1.5, 16), c, false}},
        {Shape::underline, true, cell, {QRectF(0, 14, 8, 2), c, false}},
        {Shape::hollow, true, cell, {QRectF(0, 0, 8, 16), soft, true}},
        {Shape::block, false, cell, {QRectF(0, 0, 8, 16), soft, true}},
        {Shape::bar, false, cell, {QRectF(0, 0, 8, 16), soft, true}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TerminalCursorView::cursorMark(k.shape, k.focused, k.cell, c), k.mark)
            << int(k.shape) << " focused " << k.focused;
}

TerminalGridFrame::Cursor cursorAt(std::int64_t row, std::int64_t column, TerminalCursorAppearance::Shape shape,
                                   bool blinking) {
    return {row, column, {shape, blinking}};
}

TEST(TerminalCursorView, FocusedBlinkingBarBlinksAndAMoveRestartsVisible) {
    using namespace std::chrono_literals;
    auto scheduler = std::make_shared<test::ManualScheduler>();
    TerminalCursorView view(scheduler);
    int changes = 0;
    view.onChange = [&] { ++changes; };
    view.update(cursorAt(2, 3, TerminalCursorAppearance::Shape::bar, true), true);
    EXPECT_TRUE(view.blinkOn());
    scheduler->advance(499ms);
    EXPECT_TRUE(view.blinkOn());
    scheduler->advance(1ms);
    EXPECT_FALSE(view.blinkOn());
    scheduler->advance(499ms);
    EXPECT_FALSE(view.blinkOn());
    scheduler->advance(1ms);
    EXPECT_TRUE(view.blinkOn());
    scheduler->advance(700ms); // hidden since 1500 ms
    EXPECT_FALSE(view.blinkOn());
    view.update(cursorAt(2, 4, TerminalCursorAppearance::Shape::bar, true), true);
    EXPECT_TRUE(view.blinkOn());
    scheduler->advance(499ms);
    EXPECT_TRUE(view.blinkOn());
    scheduler->advance(1ms);
    EXPECT_FALSE(view.blinkOn());
    EXPECT_GE(changes, 5);
    // The same cursor again is no restart.
    view.update(cursorAt(2, 4, TerminalCursorAppearance::Shape::bar, true), true);
    EXPECT_FALSE(view.blinkOn());
}

TEST(TerminalCursorView, SteadyWhenUnfocusedOrNotBlinking) {
    using namespace std::chrono_literals;
    auto scheduler = std::make_shared<test::ManualScheduler>();
    TerminalCursorView view(scheduler);
    view.update(cursorAt(0, 0, TerminalCursorAppearance::Shape::bar, true), false);
    scheduler->advance(5000ms);
    EXPECT_TRUE(view.blinkOn());
    EXPECT_EQ(scheduler->pendingCount(), 0u);

    view.update(cursorAt(0, 0, TerminalCursorAppearance::Shape::block, false), true);
    scheduler->advance(5000ms);
    EXPECT_TRUE(view.blinkOn());

    // The program turns blinking on: the cycle starts.
    view.update(cursorAt(0, 0, TerminalCursorAppearance::Shape::block, true), true);
    scheduler->advance(500ms);
    EXPECT_FALSE(view.blinkOn());
    // Losing focus mid-cycle shows it again, steady.
    view.update(cursorAt(0, 0, TerminalCursorAppearance::Shape::block, true), false);
    EXPECT_TRUE(view.blinkOn());
    scheduler->advance(5000ms);
    EXPECT_TRUE(view.blinkOn());
}

} // namespace
} // namespace kelvra
