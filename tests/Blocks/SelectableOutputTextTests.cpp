#include "OutputTextHarness.h"
#include "StyledWith.h"
#include "Terminal/BlockRecorder.h"
#include "Terminal/TerminalFeed.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using test::OutputTextHarness;
using test::styled;

// --- Converting a line ----------------------------------------------------------------------

struct ConversionRow {
    const char* name;
    TextStyle style;
    // Expected, against the "Dark" theme.
    std::function<QColor(const Theme&)> text;
    std::function<std::optional<QColor>(const Theme&)> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
};

const auto themeForeground = [](const Theme& palette) { return palette.foreground.toQColor(); };
const auto noBackground = [](const Theme&) { return std::optional<QColor>(); };

class LineConversionTest : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(LineConversionTest, GivesEachRunItsColoursAndDecorations) {
    const ConversionRow& row = GetParam();
    const Theme& theme = Theme::named("Dark");
    const StyledLine line{StyledRun{"", TextStyle::plain()}, StyledRun{"ab", row.style}, StyledRun{"", row.style}};
    const auto converted = SelectableOutputText::convert(line, theme, 13);
    EXPECT_EQ(converted.text, QStringLiteral("ab"));
    ASSERT_EQ(converted.formats.size(), 1) << "empty runs add nothing";
    const QTextCharFormat& format = converted.formats[0].format;
    EXPECT_EQ(converted.formats[0].start, 0);
    EXPECT_EQ(converted.formats[0].length, 2);
    EXPECT_EQ(format.foreground().color(), row.text(theme));
    const std::optional<QColor> background = row.background(theme);
    EXPECT_EQ(format.hasProperty(QTextFormat::BackgroundBrush), background.has_value());
    if (background) {
        EXPECT_EQ(format.background().color(), *background);
    }
    EXPECT_EQ(format.font().bold(), row.bold);
    EXPECT_EQ(format.font().italic(), row.italic);
    EXPECT_EQ(format.font().underline(), row.underline);
    EXPECT_EQ(format.font().strikeOut(), row.strikethrough);
    EXPECT_EQ(format.font().pointSizeF(), 13);
    EXPECT_TRUE(format.font().fixedPitch() || QFontInfo(format.font()).fixedPitch());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, LineConversionTest,
    ::testing::Values(
        ConversionRow{"Plain", TextStyle::plain(), themeForeground, noBackground},
        ConversionRow{"AnsiRed", styled([](TextStyle& s) { s.foreground = TermColor::ansi(1); }),
                      [](const Theme& palette) { return palette.ansiNormal[1].toQColor(); }, noBackground},
        ConversionRow{"BrightRedOnBlue",
                      styled([](TextStyle& s) {
                          s.foreground = TermColor::ansi(9);
                          s.background = TermColor::ansi(4);
                      }),
                      [](const Theme& palette) { return palette.ansiBright[1].toQColor(); },
                      [](const Theme& palette) { return std::optional(palette.ansiNormal[4].toQColor()); }},
        ConversionRow{"Palette256", styled([](TextStyle& s) { s.foreground = TermColor::ansi(196); }),
                      [](const Theme&) { return Theme::xterm256Color(196).toQColor(); }, noBackground},
        ConversionRow{"Rgb", styled([](TextStyle& s) { s.foreground = TermColor::rgb(10, 200, 30); }),
                      [](const Theme&) { return QColor(10, 200, 30); }, noBackground},
        ConversionRow{"InverseWithDefaultColours", styled([](TextStyle& s) { s.inverse = true; }),
                      [](const Theme& palette) { return palette.background.toQColor(); },
                      [](const Theme& palette) { return std::optional(palette.foreground.toQColor()); }},
        ConversionRow{"DimAtSixTenths", styled([](TextStyle& s) { s.dim = true; }),
                      [](const Theme& palette) { return palette.foreground.withOpacity(0.6).toQColor(); }, noBackground},
        ConversionRow{"BoldItalic",
                      styled([](TextStyle& s) {
                          s.bold = true;
                          s.italic = true;
                      }),
                      themeForeground, noBackground, true, true},
        ConversionRow{"Underline", styled([](TextStyle& s) { s.underline = true; }), themeForeground, noBackground,
                      false, false, true},
        ConversionRow{"Strikethrough", styled([](TextStyle& s) { s.strikethrough = true; }), themeForeground,
                      noBackground, false, false, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Rebuilding and the line cache ----------------------------------------------------------

StyledLine red(const std::string& text) {
    TextStyle style;
    style.foreground = TermColor::ansi(1);
    return StyledLine{StyledRun{text, style}};
}

TEST(SelectableOutputText, ConvertsEachDistinctLineOnceAndAgainOnlyForANewThemeOrFont) {
    OutputTextHarness h;
    h.show({red("same"), red("same"), test::plainLine("other")});
    EXPECT_EQ(h.view->conversionCount(), 2) << "identical lines share one entry";
    EXPECT_EQ(h.view->text(), QStringLiteral("same\nsame\nother"));

    h.lines[2] = test::plainLine("changed in place");
    ++h.generation;
    h.applyInputs();
    EXPECT_EQ(h.view->conversionCount(), 3) << "only the changed line";
    EXPECT_EQ(h.view->text(), QStringLiteral("same\nsame\nchanged in place"));

    ++h.generation;
    h.applyInputs();
    EXPECT_EQ(h.view->conversionCount(), 3) << "a new generation converts nothing cached";

    h.applyInputs();
    h.findLineRanges = {{0, {{0, 2}}}};
    h.applyInputs();
    EXPECT_EQ(h.view->conversionCount(), 3) << "find state alone touches no text";

    // Lines shown afresh are converted as they are drawn.
    h.theme = Theme::named("Solarized Light");
    h.applyInputs();
    h.view->repaint();
    EXPECT_EQ(h.view->conversionCount(), 5);
    h.fontSize = 15;
    h.applyInputs();
    h.view->repaint();
    EXPECT_EQ(h.view->conversionCount(), 7);
}

TEST(SelectableOutputText, ASlidingLiveWindowEditsTheTextInPlace) {
    OutputTextHarness h;
    std::deque<StyledLine> all;
    for (int i = 0; i < 8; ++i)
        all.push_back(i % 2 ? red("odd " + std::to_string(i)) : test::plainLine("even " + std::to_string(i)));
    h.show({all.begin(), all.begin() + 5});
    const LazyLineLayout& shown = h.view->lines();
    const QTextLayout* keptLayout = &shown.layout(2);

    h.lines = {all.begin() + 2, all.begin() + 8}; // two lines left the window, three arrived
    ++h.generation;
    h.applyInputs();
    EXPECT_EQ(h.view->text(), QStringLiteral("even 2\nodd 3\neven 4\nodd 5\neven 6\nodd 7"));
    ASSERT_EQ(shown.lineCount(), 6);
    EXPECT_EQ(shown.joinedText(), h.view->text());
    EXPECT_EQ(&shown.layout(0), keptLayout) << "a kept line keeps its layout";
    EXPECT_EQ(h.view->conversionCount(), 8);
    const QList<QTextLayout::FormatRange> last = shown.layout(5).formats();
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].format.foreground().color(), h.theme.ansiNormal[1].toQColor());
    EXPECT_EQ(last[0].length, 5);
    EXPECT_GT(h.view->sizeThatFits(400)->height(), 5 * h.view->lineHeight());
}

// A busy pane publishes seldom: its live window may move on by many lines at once. The line
// numbers say where the shown lines went, however far; without them the window is searched near
// its old place only.
TEST(SelectableOutputText, ALiveWindowThatMovedFarKeepsTheLinesItStillShows) {
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "numbered" : "unnumbered");
        OutputTextHarness h;
        std::deque<StyledLine> all;
        for (int i = 0; i < 400; ++i)
            all.push_back(i % 3 ? test::plainLine("line " + std::to_string(i)) : red("red " + std::to_string(i)));
        h.show({all.begin(), all.begin() + 200});
        const LazyLineLayout& shown = h.view->lines();
        const QTextLayout* keptLayout = &shown.layout(150);

        h.lines = {all.begin() + 150, all.begin() + 350};
        h.firstLineNumber = numbered ? 150 : 0;
        ++h.generation;
        h.applyInputs();
        ASSERT_EQ(shown.lineCount(), 200);
        EXPECT_EQ(shown.lineText(0), QStringLiteral("red 150"));
        EXPECT_EQ(shown.lineText(199), QStringLiteral("line 349"));
        EXPECT_EQ(&shown.layout(0) == keptLayout, numbered);
    }
}

// Lines as the recorder hands them out: kept lines keep their identifiers, and a line redrawn
// where it stands (a progress line, a line erased and written again, one coloured anew) shows
// its new text and colour.
TEST(SelectableOutputText, ALineRewrittenInPlaceShowsItsNewText) {
    OutputTextHarness h;
    BlockRecorder recorder;
    const auto publish = [&](std::string_view bytes) {
        test::feed(recorder, bytes);
        recorder.updateSnapshot(h.lines);
        ++h.generation;
        h.applyInputs();
    };
    publish("build 1\nbuild 2\nprogress 10%");
    h.window.show();
    const LazyLineLayout& shown = h.view->lines();
    const QTextLayout* keptLayout = &shown.layout(0);

    publish("\rprogress 90%");
    EXPECT_EQ(h.view->text(), QStringLiteral("build 1\nbuild 2\nprogress 90%"));
    EXPECT_EQ(&shown.layout(0), keptLayout) << "lines before it are kept";

    publish("\x1b[2K\r\x1b[31mprogress 90%\x1b[0m");
    EXPECT_EQ(h.view->text(), QStringLiteral("build 1\nbuild 2\nprogress 90%"));
    const QList<QTextLayout::FormatRange> recoloured = shown.layout(2).formats();
    ASSERT_EQ(recoloured.size(), 1);
    EXPECT_EQ(recoloured[0].format.foreground().color(), h.theme.ansiNormal[1].toQColor());

    publish("\x1b[2A\rBUILD\x1b[2B\rdone        \n");
    EXPECT_EQ(h.view->text(), QStringLiteral("BUILD 1\nbuild 2\ndone        "));
}

TEST(SelectableOutputText, ASelectionSurvivesARebuildAndIsClippedToAShorterText) {
    OutputTextHarness h;
    h.show(test::plainLines({"0123456789abcdefghijklmnopqrst"}));
    h.view->setSelectedRange({10, 10});
    h.lines = test::plainLines({"0123456789", "abcd"});
    h.applyInputs();
    EXPECT_EQ(h.view->selectedRange(), (CopyOnSelectTextView::Range{10, 5}));

    h.view->setSelectedRange({3, 0});
    h.lines.push_back(test::plainLine("more"));
    h.applyInputs();
    EXPECT_EQ(h.view->selectedRange(), (CopyOnSelectTextView::Range{0, 0})) << "a caret is not restored";
}

TEST(SelectableOutputText, UpdatesDuringADragWaitForItsEnd) {
    OutputTextHarness h;
    h.show(test::plainLines({"first line", "second line"}));
    h.press(h.pointOf(0));
    h.drag(h.pointOf(5));

    h.lines.push_back(test::plainLine("third line"));
    h.findLineRanges = {{1, {{0, 6}}}};
    h.applyInputs();
    EXPECT_EQ(h.view->text(), QStringLiteral("first line\nsecond line"));
    EXPECT_TRUE(h.view->findHighlights().empty());
    EXPECT_EQ(h.selectedText(), QStringLiteral("first"));

    h.release(h.pointOf(5));
    h.applyInputs();
    EXPECT_EQ(h.view->text(), QStringLiteral("first line\nsecond line\nthird line"));
    ASSERT_EQ(h.view->findHighlights().size(), 1u);
    EXPECT_EQ(h.view->findHighlights()[0].range, (CopyOnSelectTextView::Range{11, 6}));
}

// A finished block of 10,000 lines: coloured ASCII, lines with accents, a symbol and an emoji
// (surrogate pairs) every 97th, a line too long for the width every 89th and a link near the end.
StyledLine followedBy(StyledLine line, const StyledLine& next) {
    line.runs.insert(line.runs.end(), next.runs.begin(), next.runs.end());
    return line;
}

std::deque<StyledLine> finishedBlockLines() {
    std::deque<StyledLine> lines;
    for (int i = 0; i < 10'000; ++i) {
        const std::string n = std::to_string(i);
        if (i == 9'990)
            lines.push_back(test::plainLine("see https://example.com/build/" + n + " for the log"));
        else if (i % 97 == 0)
            lines.push_back(followedBy(red("caf\u00e9 \u2713 "), test::plainLine("\U0001F600 line " + n)));
        else if (i % 89 == 0)
            lines.push_back(test::plainLine(std::string(30, '-') + " wide " + n + " " + std::string(90, '=')));
        else
            lines.push_back(followedBy(red(n), test::plainLine(" compiling src/module_" + n + ".cpp")));
    }
    return lines;
}

QString joinedPlainText(const std::deque<StyledLine>& lines) {
    QStringList texts;
    for (const StyledLine& line : lines)
        texts << QString::fromStdString(line.plainText());
    return texts.join(QLatin1Char('\n'));
}

// Lines kept as copies (a live block shown afresh) or read from the block (a finished one).
class FinishedLongBlockTest : public ::testing::TestWithParam<bool> {};

TEST_P(FinishedLongBlockTest, SelectsCopiesAndFindsAcrossItsWholeText) {
    OutputTextHarness h;
    h.readsLines = GetParam();
    const std::deque<StyledLine> lines = finishedBlockLines();
    const QString whole = joinedPlainText(lines);
    h.show(lines);
    EXPECT_LT(h.view->conversionCount(), 1'000) << "lines far from the viewport wait until they are needed";
    ASSERT_EQ(h.view->textLength(), whole.size());
    const LazyLineLayout& shown = h.view->lines();
    for (int line : {97 * 50, 9'999})
        EXPECT_EQ(shown.lineStart(line), whole.indexOf(QString::fromStdString(lines[std::size_t(line)].plainText())));

    // Pressed on the first character, released after the last one once scrolled to the end.
    h.press(h.pointOf(0));
    QScrollBar* bar = h.scrollArea->verticalScrollBar();
    bar->setValue(bar->maximum());
    h.drag(h.pointOf(whole.size()));
    h.release(h.pointOf(whole.size()));
    ASSERT_FALSE(h.copies.empty());
    EXPECT_EQ(h.copies.back(), whole);
    EXPECT_EQ(h.selectedText(), whole);

    const qsizetype linkAt = whole.indexOf(QStringLiteral("https://"));
    const std::optional<CopyOnSelectTextView::Link> link = h.view->linkAt(h.pointOf(linkAt + 3));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url, QUrl(QStringLiteral("https://example.com/build/9990")));
    EXPECT_EQ(link->range.location, linkAt);

    h.findLineRanges = {{97 * 3, {{3, 3}}}, {9'998, {{0, 4}}}};
    h.currentFind = BlockFindHighlights::OutputPosition{9'998, {0, 4}};
    h.applyInputs();
    std::vector<QString> found;
    for (const auto& highlight : h.view->findHighlights())
        found.push_back(whole.mid(highlight.range.location, highlight.range.length));
    EXPECT_EQ(found, (std::vector<QString>{QStringLiteral("\u00e9 \u2713"), QStringLiteral("9998"), QStringLiteral("9998")}));
}

INSTANTIATE_TEST_SUITE_P(Lines, FinishedLongBlockTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "ReadFromTheBlock" : "Copied"); });

// --- Find matches ---------------------------------------------------------------------------

struct FindRow {
    const char* name;
    std::map<std::int64_t, std::vector<TerminalFindRange>> lineRanges;
    std::optional<BlockFindHighlights::OutputPosition> current;
    std::vector<CopyOnSelectTextView::Range> painted;
    bool lastIsCurrent = false;
};

class FindPaintingTest : public ::testing::TestWithParam<FindRow> {};

// "abcdef\nghij": line 1 starts at 7, the text is 11 long.
TEST_P(FindPaintingTest, PaintsOnlyRangesInsideTheText) {
    const FindRow& row = GetParam();
    OutputTextHarness h;
    h.findLineRanges = row.lineRanges;
    h.currentFind = row.current;
    h.show(test::plainLines({"abcdef", "ghij"}));
    const auto& painted = h.view->findHighlights();
    std::vector<CopyOnSelectTextView::Range> ranges;
    for (const auto& highlight : painted)
        ranges.push_back(highlight.range);
    EXPECT_EQ(ranges, row.painted);
    const QColor match = h.theme.ansiNormal[3].withOpacity(0.28).toQColor();
    const QColor current = h.theme.ansiNormal[3].withOpacity(0.6).toQColor();
    for (std::size_t i = 0; i < painted.size(); ++i)
        EXPECT_EQ(painted[i].color, row.lastIsCurrent && i + 1 == painted.size() ? current : match);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FindPaintingTest,
    ::testing::Values(FindRow{"InsideBothLines", {{0, {{1, 2}}}, {1, {{0, 4}}}}, std::nullopt, {{1, 2}, {7, 4}}},
                      FindRow{"NegativeLineIgnored", {{-1, {{0, 2}}}, {0, {{0, 1}}}}, std::nullopt, {{0, 1}}},
                      FindRow{"LineAtCountIgnored", {{2, {{0, 2}}}}, std::nullopt, {}},
                      FindRow{"PastTheEndIsCut", {{1, {{2, 10}}}}, std::nullopt, {{9, 2}}},
                      FindRow{"StartingAtTheEndIgnored", {{1, {{4, 1}}}}, std::nullopt, {}},
                      FindRow{"CurrentOverItsMatch",
                              {{0, {{2, 3}}}},
                              BlockFindHighlights::OutputPosition{0, {2, 3}},
                              {{2, 3}, {2, 3}},
                              true}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Sizing ---------------------------------------------------------------------------------

TEST(SelectableOutputText, MeasuresAtWholePointWidthsAndKeepsTheMeasurement) {
    OutputTextHarness h;
    SelectableOutputText view;
    EXPECT_FALSE(view.sizeThatFits(std::nullopt)) << "nothing measured yet";
    std::deque<StyledLine> lines = test::plainLines({std::string(300, 'x'), "short"});
    SelectableOutputText::Inputs in = h.inputs();
    in.lines = SelectableOutputText::LineRange(lines.cbegin(), lines.cend());
    view.apply(in);

    const std::optional<QSizeF> measured = view.sizeThatFits(612.7);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->width(), 612);
    EXPECT_EQ(view.sizeThatFits(612.2), measured) << "the same whole-point width";
    EXPECT_EQ(view.sizeThatFits(std::nullopt), measured);
    EXPECT_EQ(view.sizeThatFits(-3), measured);
    const double lh = view.lineHeight();
    EXPECT_GT(measured->height(), 3 * lh) << "the long line wraps";
    const std::optional<QSizeF> wide = view.sizeThatFits(10000);
    EXPECT_LT(wide->height(), measured->height());

    // The cache answers without laying the long line out again at the other width.
    const std::int64_t layouts = view.lines().layoutCount();
    EXPECT_EQ(view.sizeThatFits(612), measured);
    EXPECT_EQ(view.lines().layoutCount(), layouts);

    lines.clear();
    in.lines = SelectableOutputText::LineRange(lines.cbegin(), lines.cend());
    view.apply(in);
    EXPECT_FALSE(view.sizeThatFits(std::nullopt)) << "a rebuild forgets the measurements";
    EXPECT_TRUE(view.sizeThatFits(300)) << "no lines measure like any text";
}

} // namespace
} // namespace kelvra
