#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DesignSystem/SVGPathShape.h"

namespace kelvra::test {
namespace {

// A path's elements as text, coordinates rounded, for comparing outlines exactly.
std::string describe(const QPainterPath& path) {
    std::string text;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const char* kind = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : "d";
        char point[64];
        std::snprintf(point, sizeof point, "%s%.4f,%.4f ", kind, std::round(e.x * 1e4) / 1e4 + 0.0,
                      std::round(e.y * 1e4) / 1e4 + 0.0);
        text += point;
    }
    return text;
}

QPainterPath build(const std::function<void(QPainterPath&)>& draw) {
    QPainterPath path;
    draw(path);
    return path;
}

struct ParseCase {
    const char* name;
    std::string data;
    QPainterPath expected;
};

class SVGPathParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(SVGPathParsing, DrawsTheExpectedOutline) {
    EXPECT_EQ(describe(SVGPathShape::parsed(GetParam().data)), describe(GetParam().expected)) << GetParam().data;
}

const QPainterPath diagonal = build([](QPainterPath& p) {
    p.moveTo(2, 2);
    p.lineTo(22, 22);
});

INSTANTIATE_TEST_SUITE_P(
    Table, SVGPathParsing,
    testing::Values(
        ParseCase{"ExplicitLine", "M2 2L22 22", diagonal},
        ParseCase{"ImplicitLineAfterMove", "M2,2 22,22", diagonal},
        ParseCase{"ImplicitRelativeLineAfterRelativeMove", "m2 2 20 20", diagonal},
        ParseCase{"SignStartsTheNextNumber", "M10-5L0 0", build([](QPainterPath& p) {
                      p.moveTo(10, -5);
                      p.lineTo(0, 0);
                  })},
        ParseCase{"SecondDotStartsTheNextNumberAndAMissingYStops", "M1-2.5.5", build([](QPainterPath& p) {
                      p.moveTo(1, -2.5);
                  })},
        ParseCase{"ExponentsAndPlusSigns", "M+1e1,2E0 h-5 v.5e1", build([](QPainterPath& p) {
                      p.moveTo(10, 2);
                      p.lineTo(5, 2);
                      p.lineTo(5, 7);
                  })},
        ParseCase{"TrailingExponentFails", "M1 1L2e", build([](QPainterPath& p) { p.moveTo(1, 1); })},
        ParseCase{"NumberBeforeAnyCommandDrawsNothing", "2 2L4 4", QPainterPath()},
        ParseCase{"EmptyData", "", QPainterPath()},
        ParseCase{"NumberAfterCloseEndsTheParse", "M0 0L5 0L5 5Z 3 3", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.lineTo(5, 0);
                      p.lineTo(5, 5);
                      p.closeSubpath();
                  })},
        ParseCase{"CloseReturnsToTheSubpathStart", "M2 2L5 2Zl1 1", build([](QPainterPath& p) {
                      p.moveTo(2, 2);
                      p.lineTo(5, 2);
                      p.closeSubpath();
                      p.lineTo(3, 3);
                  })},
        ParseCase{"UnknownLetterKeepsWhatCameBefore", "M0 0L5 5X1 1L9 9", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.lineTo(5, 5);
                  })},
        ParseCase{"SmoothCubicAfterALineStartsAtTheCurrentPoint", "M0 0L10 0S20 10 30 0", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.lineTo(10, 0);
                      p.cubicTo(10, 0, 20, 10, 30, 0);
                  })},
        ParseCase{"SmoothCubicAfterACubicReflects", "M0 0C0 10 10 10 10 0s10 -10 10 0", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.cubicTo(0, 10, 10, 10, 10, 0);
                      p.cubicTo(10, -10, 20, -10, 20, 0);
                  })},
        ParseCase{"SmoothQuadraticChainReflects", "M0 0Q5 10 10 0T20 0T30 0", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.quadTo(5, 10, 10, 0);
                      p.quadTo(15, -10, 20, 0);
                      p.quadTo(25, 10, 30, 0);
                  })},
        ParseCase{"SmoothQuadraticAfterALineStartsAtTheCurrentPoint", "M0 0L4 0T8 0", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.lineTo(4, 0);
                      p.quadTo(4, 0, 8, 0);
                  })},
        ParseCase{"ArcWithZeroRadiusIsALine", "M0 0A0 5 0 0 1 10 10", build([](QPainterPath& p) {
                      p.moveTo(0, 0);
                      p.lineTo(10, 10);
                  })},
        ParseCase{"ArcEndingWhereItStartsIsALine", "M3 3A5 5 0 1 1 3 3", build([](QPainterPath& p) {
                      p.moveTo(3, 3);
                      p.lineTo(3, 3);
                  })}),
    [](const testing::TestParamInfo<ParseCase>& row) { return std::string(row.param.name); });

TEST(SVGPathArcs, FlagsWrittenTogetherParseAsWithSeparators) {
    EXPECT_EQ(describe(SVGPathShape::parsed("M2 12A10 10 0 0122 12")),
              describe(SVGPathShape::parsed("M2 12A10 10 0 0 1 22 12")));
}

TEST(SVGPathArcs, AHalfCircleIsTwoCubicSegmentsThroughTheTop) {
    const QPainterPath arc = SVGPathShape::parsed("M2 12A10 10 0 0 1 22 12");
    ASSERT_EQ(arc.elementCount(), 7); // the move and two cubics of three elements each
    // Sweep flag 1 from the left goes round through the top of the circle (y grows downwards).
    EXPECT_NEAR(arc.elementAt(3).x, 12, 1e-6);
    EXPECT_NEAR(arc.elementAt(3).y, 2, 1e-6);
    EXPECT_NEAR(arc.elementAt(6).x, 22, 1e-6);
    EXPECT_NEAR(arc.elementAt(6).y, 12, 1e-6);
    EXPECT_NEAR(arc.pointAtPercent(0.25).y(), 12 - 10 * std::sqrt(0.5), 0.05);
}

TEST(SVGPathArcs, RadiiTooSmallAreScaledUpToReachTheEnd) {
    // Radius 1 cannot span 10 units: it grows to 5, a half circle below the chord (sweep 0).
    const QPainterPath arc = SVGPathShape::parsed("M0 0A1 1 0 0 0 10 0");
    EXPECT_NEAR(arc.elementAt(arc.elementCount() - 1).x, 10, 1e-6);
    EXPECT_NEAR(arc.boundingRect().height(), 5, 0.01);
    EXPECT_NEAR(arc.boundingRect().bottom(), 5, 0.01);
}

TEST(SVGPathShapeLayout, ScalesUniformlyToTheShorterSideAndCentres) {
    const SVGPathShape square("M0 0L24 24");
    EXPECT_EQ(square.path(QRectF(0, 0, 48, 48)).boundingRect(), QRectF(0, 0, 48, 48));
    EXPECT_EQ(square.path(QRectF(0, 0, 96, 48)).boundingRect(), QRectF(24, 0, 48, 48));
    EXPECT_EQ(square.path(QRectF(10, 20, 12, 30)).boundingRect(), QRectF(10, 29, 12, 12));
}

TEST(SVGPathShapeCache, EachTextIsParsedOncePerProcessEvenWhenAskedAtOnce) {
    const std::string data = "M1 1L7 7L3 9Z m0.125 0.5 1 1";
    const std::size_t before = SVGPathShape::parseCount();
    std::vector<std::thread> askers;
    std::vector<std::string> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        askers.emplace_back([&, i] { seen[i] = describe(SVGPathShape(data).path(QRectF(0, 0, 24, 24))); });
    for (std::thread& asker : askers)
        asker.join();
    EXPECT_EQ(SVGPathShape::parseCount(), before + 1);
    for (const std::string& outline : seen)
        EXPECT_EQ(outline, seen.front());
    SVGPathShape::parsed(data);
    EXPECT_EQ(SVGPathShape::parseCount(), before + 1);
}

} // namespace
} // namespace kelvra::test
