// The frame's layers drawn from their column against the same layers drawn as paths.

#include <gtest/gtest.h>

#include <QPainter>

#include <string>

#include "PaneViews/PaneCardChrome.h"
#include "support/PictureCompare.h"

namespace kelvra::test {
namespace {

PaneCardChrome::Look look(const char* themeName, double inactive, double dragged) {
    const Theme& theme = Theme::named(themeName);
    return {theme.background.toQColor(), theme.background.withOpacity(inactive).toQColor(),
            theme.background.withOpacity(dragged).toQColor(), theme.rimStroke(0.55)};
}

struct ChromeRow {
    const char* name;
    QSize canvas;
    QRect bounds;
    double cornerRadius;
    PaneCardChrome::Look look;
    double devicePixelRatio;
};

void PrintTo(const ChromeRow& row, std::ostream* out) {
    *out << row.name;
}

class PaneCardChromeTest : public testing::TestWithParam<ChromeRow> {
protected:
    QImage canvas() const { return patternedCanvas(GetParam().canvas, GetParam().devicePixelRatio); }
    QImage painted(PaneCardChrome& chrome, const QRect& bounds, const PaneCardChrome::Look& shown) const {
        QImage image = canvas();
        QPainter painter(&image);
        chrome.paint(painter, bounds, GetParam().cornerRadius, shown);
        return image;
    }
    QImage drawnAsPaths(const QRect& bounds, const PaneCardChrome::Look& shown) const {
        QImage image = canvas();
        QPainter painter(&image);
        PaneCardChrome::paintPath(painter, bounds, GetParam().cornerRadius, shown);
        return image;
    }
};

// Up to four translucent layers meet at a corner's edge; composed in the column first, each
// rounds once more than laid on the card one by one.
constexpr int tolerance = 3;

// From the column or not, the layers look as their paths do, at every size, look and ratio; a
// card that changed height or look since its last paint shows the new one.
TEST_P(PaneCardChromeTest, ColumnMatchesThePaths) {
    const ChromeRow& row = GetParam();
    const QImage expected = drawnAsPaths(row.bounds, row.look);
    EXPECT_NE(expected, canvas());
    PaneCardChrome chrome;
    const QImage first = painted(chrome, row.bounds, row.look);
    EXPECT_LE(largestDifference(first, expected), tolerance);
    EXPECT_EQ(painted(chrome, row.bounds, row.look), first) << "painted again from the kept column";

    const PaneCardChrome::Look other = look("Light", 0.1, 0.45);
    EXPECT_LE(largestDifference(painted(chrome, row.bounds, other), drawnAsPaths(row.bounds, other)),
              tolerance)
        << "after a change of look";
    const QRect shorter = row.bounds.adjusted(0, 0, -3, -row.bounds.height() / 3);
    EXPECT_LE(largestDifference(painted(chrome, shorter, other), drawnAsPaths(shorter, other)), tolerance)
        << "after a change of height";
}

INSTANTIATE_TEST_SUITE_P(
    Cards, PaneCardChromeTest,
    testing::Values(
        ChromeRow{"DarkAtRest", {420, 140}, {6, 6, 400, 125}, 12, look("Dark", 0, 0), 1},
        ChromeRow{"LightAtRest", {420, 140}, {6, 6, 400, 125}, 12, look("Light", 0, 0), 1},
        ChromeRow{"Inactive", {420, 140}, {6, 6, 400, 125}, 12, look("Dark", 0.25, 0), 1},
        ChromeRow{"DraggedAndInactive", {420, 140}, {6, 6, 400, 125}, 12, look("Light", 0.25, 0.45), 1},
        ChromeRow{"Tall", {130, 720}, {9, 11, 100, 690}, 12, look("Dark", 0.25, 0), 1},
        ChromeRow{"FractionalRadius", {200, 120}, {3, 3, 150, 90}, 6.5, look("Dark", 0.25, 0), 1},
        ChromeRow{"SmallestColumn", {50, 50}, {5, 5, 27, 37}, 12, look("Dark", 0.25, 0), 1},
        ChromeRow{"TooSmallForAColumn", {50, 50}, {5, 5, 26, 40}, 12, look("Dark", 0.25, 0), 1},
        ChromeRow{"DoubleRatio", {220, 140}, {6, 6, 200, 120}, 12, look("Dark", 0.25, 0.45), 2},
        ChromeRow{"FractionalRatio", {220, 140}, {6, 6, 200, 120}, 12, look("Light", 0.25, 0), 1.5}),
    [](const testing::TestParamInfo<ChromeRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvra::test
