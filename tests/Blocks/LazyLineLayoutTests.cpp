#include "OutputTextHarness.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextOption>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace kelvra {
namespace {

using test::OutputTextHarness;

QFont monospacedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13);
    return font;
}

QTextCharFormat styledFormat(bool bold, bool italic) {
    QTextCharFormat format;
    QFont font = monospacedFont();
    font.setBold(bold);
    font.setItalic(italic);
    format.setFont(font);
    return format;
}

QList<QTextLayout::FormatRange> boldFormats(const QString& text) {
    return {{0, int(text.size()), styledFormat(true, false)}};
}

double columnWidth() {
    return QFontMetricsF(monospacedFont()).horizontalAdvance(QLatin1Char('M'));
}

// The rows a line takes when it is shaped and broken at a width, the way a text view would.
int shapedRows(const LazyLineLayout::Line& line, const QFont& font, double width) {
    QTextLayout layout(line.text, font);
    layout.setFormats(line.formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int rows = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine(), ++rows)
        row.setLineWidth(width);
    layout.endLayout();
    return std::max(rows, 1);
}

struct RowsRow {
    const char* name;
    QString text;
    bool bold;
    // The width in columns of the font's "M".
    int columns;
    // Counted without shaping.
    bool counted;
};

class LazyLineRowsTest : public ::testing::TestWithParam<RowsRow> {};

TEST_P(LazyLineRowsTest, CountsTheRowsAShapedLayoutWouldTake) {
    const RowsRow& row = GetParam();
    const QFont font = monospacedFont();
    const int width = int(std::ceil(row.columns * columnWidth()));
    const LazyLineLayout::Line line{row.text,
                                    row.bold ? boldFormats(row.text) : QList<QTextLayout::FormatRange>()};
    LazyLineLayout lines;
    lines.setFont(font);
    lines.setLines({line});
    lines.setWidth(width);
    const int rows = shapedRows(line, font, width);
    EXPECT_EQ(lines.height(), rows * lines.rowHeight()) << rows << " rows";
    EXPECT_EQ(lines.layoutCount() == 0, row.counted);
}

const QString cjk = QString::fromUtf8("\u6f22\u5b57\u304b\u306a\u4ea4\u3058\u308a\u6587");

INSTANTIATE_TEST_SUITE_P(
    Lines, LazyLineRowsTest,
    ::testing::Values(
        RowsRow{"Empty", QString(), false, 40, true},
        RowsRow{"ShortAscii", QStringLiteral("make: Nothing to be done for 'all'."), false, 40, true},
        RowsRow{"BoldAsciiShortOfTheEdge", QString(38, QLatin1Char('b')), true, 40, true},
        RowsRow{"AsciiFillingTheWidth", QString(40, QLatin1Char('a')), false, 40, true},
        RowsRow{"AWordLongerThanTheRowBreaksAnywhere", QString(41, QLatin1Char('a')), false, 40, true},
        RowsRow{"WordsWrapAtSpaces",
                QStringLiteral("the quick brown fox jumps over the lazy dog again and again"), false, 20,
                true},
        RowsRow{"SpacesPastTheEdge", QStringLiteral("left") + QString(50, QLatin1Char(' ')) + "right", false,
                20, true},
        RowsRow{"PathsBreakAfterSlashes",
                QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6.4.2: undefined"), false, 24,
                true},
        RowsRow{"WideCharactersTakeMoreRoom", cjk + cjk + cjk, false, 30, false},
        RowsRow{"TabsReachFurther", QStringLiteral("a\tb\tc\td\te\tf\tg\th"), false, 30, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Lines of terminal-like text in every style at many widths: each count the counter gives is the
// count of a shaped layout, and it gives one for nearly every line.
TEST(MonospacedRowCounter, AgreesWithShapedLayoutsOnAnyPrintableText) {
    const QFont font = monospacedFont();
    const MonospacedRowCounter counter(font);
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                            "-/.,:;()[]{}'\"!?#_=+*&%$@<>|\\~^`     ");
    std::mt19937 random(31);
    const auto below = [&](int bound) { return int(random() % unsigned(bound)); };
    int decided = 0;
    const int samples = 3000;
    for (int sample = 0; sample < samples; ++sample) {
        QString text;
        const int length = below(160);
        while (text.size() < length) {
            // Words of any length, sometimes one longer than a row.
            const int word = below(6) == 0 ? below(60) : below(10);
            for (int i = 0; i < word; ++i)
                text += alphabet[below(int(alphabet.size()))];
            text += QString(below(3), QLatin1Char(' '));
        }
        QList<QTextLayout::FormatRange> formats;
        if (const int split = text.isEmpty() ? 0 : below(int(text.size())); split > 0)
            formats = {{0, split, styledFormat(below(2), below(2))},
                       {split, int(text.size()) - split, styledFormat(below(2), below(2))}};
        // The break opportunities found at the first width serve the second.
        std::vector<bool> breaks;
        for (int widthIndex = 0; widthIndex < 2; ++widthIndex) {
            const int width = int(std::floor((4 + below(80)) * columnWidth())) + below(12);
            const std::optional<int> rows = counter.rows(text, width, breaks);
            if (!rows)
                continue;
            ++decided;
            ASSERT_EQ(*rows, shapedRows({text, formats}, font, width))
                << "\"" << text.toStdString() << "\" at " << width;
        }
    }
    EXPECT_GT(decided, 2 * samples * 8 / 10);
}

// A layout asks the height at a few widths after each change; lines that must be shaped to be
// counted are shaped once per width, not again each time the widths take turns.
TEST(LazyLineLayout, HeightsAtWidthsTakingTurnsShapeEachLineOncePerWidth) {
    const QFont font = monospacedFont();
    std::vector<LazyLineLayout::Line> shaped;
    for (int i = 0; i < 20; ++i)
        shaped.push_back({cjk + QString::number(i) + cjk, {}});
    LazyLineLayout lines;
    lines.setFont(font);
    lines.setLines(shaped);
    const std::array<int, 3> widths{int(std::ceil(8 * columnWidth())), int(std::ceil(13 * columnWidth())),
                                    int(std::ceil(30 * columnWidth()))};
    std::array<double, 3> heights{};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        lines.setWidth(widths[i]);
        heights[i] = lines.height();
    }
    EXPECT_EQ(lines.layoutCount(), 3 * 20);
    for (int turn = 0; turn < 3; ++turn)
        for (std::size_t i = 0; i < widths.size(); ++i) {
            lines.setWidth(widths[i]);
            EXPECT_EQ(lines.height(), heights[i]) << widths[i];
        }
    EXPECT_EQ(lines.layoutCount(), 3 * 20) << "no line shaped again at a width it was counted at";
    EXPECT_GT(heights[0], heights[2]);

    // Lines appended later are counted at the width in use; a new font counts everything anew.
    lines.splice(0, 20, {{cjk, {}}});
    EXPECT_EQ(lines.height(), heights[2] + lines.rowHeight());
    lines.setFont(font);
    EXPECT_EQ(lines.height(), heights[2] + lines.rowHeight());
    EXPECT_EQ(lines.layoutCount(), 3 * 20 + 1 + 21);
}

TEST(LazyLineLayout, LinesPreparedForAnAreaAreDrawnThereWithoutShapingAgain) {
    LazyLineLayout lines;
    lines.setFont(monospacedFont());
    std::vector<LazyLineLayout::Line> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back({QStringLiteral("line %1 ").arg(i).repeated(4), {}});
    lines.setLines(std::move(texts));
    lines.setWidth(300);
    // Lines 40 to 44, each wrapped over more than one row.
    const QRectF area(0, lines.top(40), 300, lines.top(45) - lines.top(40) - 1);
    lines.prepare(area);
    const std::int64_t prepared = lines.layoutCount();
    EXPECT_EQ(prepared, 5) << "only the lines crossing the area";

    QImage picture(300, int(std::ceil(lines.height())), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    lines.draw(painter, area, {});
    EXPECT_EQ(lines.layoutCount(), prepared);
    lines.draw(painter, area.translated(0, area.height() + 1), {});
    EXPECT_GT(lines.layoutCount(), prepared);
}

TEST(LazyLineLayout, LaysOutOnlyThePaintedLinesAndHitsLinesFarDown) {
    OutputTextHarness h;
    std::vector<std::string> texts;
    for (int i = 0; i < 10'000; ++i)
        texts.push_back("line " + std::to_string(i) + (i == 9996 ? " " + std::string(90, 'w') : ""));
    h.show(test::plainLines(texts));
    h.window.grab();
    const LazyLineLayout& lines = h.view->lines();
    // The lines of a screen, and the one long line far down, measured at the widths asked.
    const auto screenful = std::int64_t(std::ceil(400 / lines.rowHeight())) + 1 + 2;
    const std::int64_t firstScreen = lines.layoutCount();
    EXPECT_GT(firstScreen, 0);
    EXPECT_LE(firstScreen, screenful) << "only the lines on screen";

    QScrollBar* bar = h.scrollArea->verticalScrollBar();
    bar->setValue(bar->maximum());
    h.window.grab();
    EXPECT_GT(lines.layoutCount(), firstScreen);
    EXPECT_LE(lines.layoutCount(), 2 * screenful);

    const qsizetype lastLine = h.view->text().lastIndexOf(QLatin1Char('\n')) + 1;
    h.multiClick(h.pointOf(lastLine + 6), 2);
    h.release(h.pointOf(lastLine + 6));
    ASSERT_FALSE(h.copies.empty());
    EXPECT_EQ(h.copies.back(), QStringLiteral("9999"));
    const qsizetype wrapped = h.view->text().indexOf(QStringLiteral("line 9996 ")) + 10;
    h.multiClick(h.pointOf(wrapped + 85), 2);
    h.release(h.pointOf(wrapped + 85));
    EXPECT_EQ(h.copies.back(), QString(90, QLatin1Char('w'))) << "a word broken over two rows";
}

} // namespace
} // namespace kelvra
