#include <gtest/gtest.h>

#include <string>

#include "DesignSystem/CardSurface.h"
#include "DesignTestSupport.h"

namespace kelvra::test {
namespace {

struct SurfaceCase {
    const char* name;
    QSize canvas;
    QRect bounds;
    double cornerRadius;
    QColor fill;
    QColor border;
    double devicePixelRatio;
};

QImage canvasOf(const SurfaceCase& row) { return patternedCanvas(row.canvas, row.devicePixelRatio); }

class CardSurfaceTest : public DesignTest, public ::testing::WithParamInterface<SurfaceCase> {};

// Sliced or not, the card looks as its antialiased path does, at every size and ratio.
TEST_P(CardSurfaceTest, SlicedFaceMatchesThePath) {
    const SurfaceCase& row = GetParam();
    QImage sliced = canvasOf(row);
    QImage path = canvasOf(row);
    const QImage ground = canvasOf(row);
    CardSurface surface;
    {
        QPainter painter(&sliced);
        surface.paint(painter, row.bounds, row.cornerRadius, row.fill, row.border);
    }
    {
        QPainter painter(&path);
        CardSurface::paintPath(painter, row.bounds, row.cornerRadius, row.fill, row.border);
    }
    EXPECT_NE(path, ground);
    EXPECT_LE(largestDifference(sliced, path), 2);
    // Painting again from the kept slices gives the same picture.
    QImage again = canvasOf(row);
    {
        QPainter painter(&again);
        surface.paint(painter, row.bounds, row.cornerRadius, row.fill, row.border);
    }
    EXPECT_EQ(again, sliced);
}

const QColor darkFace(38, 40, 44);
const QColor faintRim(255, 255, 255, 26);
const QColor accentRim(90, 140, 255, 140);

INSTANTIATE_TEST_SUITE_P(
    Cards, CardSurfaceTest,
    ::testing::Values(SurfaceCase{"WideCard", {420, 140}, {6, 6, 400, 125}, 10, darkFace, faintRim, 1},
                      SurfaceCase{"FocusedRim", {420, 140}, {6, 6, 400, 125}, 10, darkFace, accentRim, 1},
                      SurfaceCase{"TranslucentFace", {200, 120}, {10, 4, 170, 100}, 10, QColor(250, 250, 250, 120),
                                  QColor(0, 0, 0, 30), 1},
                      SurfaceCase{"FractionalRadius", {200, 120}, {3, 3, 150, 90}, 6.5, darkFace, accentRim, 1},
                      SurfaceCase{"SmallestSliced", {40, 40}, {5, 5, 23, 23}, 10, darkFace, accentRim, 1},
                      SurfaceCase{"TooSmallToSlice", {40, 40}, {5, 5, 20, 30}, 10, darkFace, accentRim, 1},
                      SurfaceCase{"DoubleRatio", {220, 120}, {6, 6, 200, 100}, 10, darkFace, accentRim, 2},
                      SurfaceCase{"FractionalRatio", {220, 120}, {6, 6, 200, 100}, 10, darkFace, accentRim, 1.5}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

// A change of colour after the first paint shows: the slices are made again.
TEST_F(DesignTest, CardSurfaceFollowsAChangeOfColour) {
    const SurfaceCase first{"", {120, 80}, {0, 0, 120, 80}, 10, darkFace, faintRim, 1};
    CardSurface surface;
    QImage image = canvasOf(first);
    {
        QPainter painter(&image);
        surface.paint(painter, first.bounds, 10, darkFace, faintRim);
    }
    image = canvasOf(first);
    {
        QPainter painter(&image);
        surface.paint(painter, first.bounds, 10, QColor(240, 240, 240), accentRim);
    }
    QImage expected = canvasOf(first);
    {
        QPainter painter(&expected);
        CardSurface::paintPath(painter, first.bounds, 10, QColor(240, 240, 240), accentRim);
    }
    EXPECT_LE(largestDifference(image, expected), 2);
}

} // namespace
} // namespace kelvra::test
