#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DesignSystem/ShadowCache.h"
#include "DesignTestSupport.h"

namespace kelvra::test {
namespace {

struct ShadowCase {
    const char* name;
    QSize canvas;
    QRectF shape;
    double cornerRadius;
    ShadowSpec shadow;
    double devicePixelRatio;
};

QImage groundOf(const ShadowCase& row) { return patternedCanvas(row.canvas, row.devicePixelRatio); }

class ShadowCacheTest : public DesignTest, public ::testing::WithParamInterface<ShadowCase> {};

// However it is drawn (stretched from one small blur or blurred at its size), a shadow looks
// like the blur of the whole shape.
TEST_P(ShadowCacheTest, LooksLikeTheWholeShapeBlurred) {
    const ShadowCase& row = GetParam();
    ShadowCache& cache = ShadowCache::instance();
    cache.clear();
    QImage drawn = groundOf(row);
    {
        QPainter painter(&drawn);
        cache.drawRoundedRect(painter, row.shape, row.cornerRadius, row.shadow);
    }
    QImage whole = groundOf(row);
    {
        QPainter painter(&whole);
        const double dpr = row.devicePixelRatio;
        const QImage blurred =
            cache.roundedRectShadow(row.shape.size(), row.cornerRadius, row.shadow.blurRadius, row.shadow.color, dpr);
        const double reach = ShadowCache::reach(row.shadow.blurRadius * dpr) / dpr;
        painter.drawImage(row.shape.topLeft() + row.shadow.offset - QPointF(reach, reach), blurred);
    }
    EXPECT_NE(whole, groundOf(row));
    EXPECT_LE(largestDifference(drawn, whole), 1);
}

const ShadowSpec focusRing{QColor(90, 140, 255, 102), 10, {}};

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShadowCacheTest,
    ::testing::Values(ShadowCase{"PaneCard", {460, 300}, {24, 24, 400, 250}, 12, focusRing, 1},
                      ShadowCase{"Offset", {460, 300}, {24, 24, 400, 250}, 12, {QColor(0, 0, 0, 64), 12, {0, 4}}, 1},
                      ShadowCase{"DoubleRatio", {300, 200}, {20, 20, 240, 150}, 12, focusRing, 2},
                      ShadowCase{"JustLargeEnough", {140, 140}, {24, 24, 57, 57}, 12, focusRing, 1},
                      ShadowCase{"TooSmallToStretch", {140, 140}, {24, 24, 50, 80}, 12, focusRing, 1},
                      ShadowCase{"OffWholePoints", {300, 200}, {20.5, 20, 200, 120}, 8, focusRing, 1},
                      ShadowCase{"FractionalRatio", {300, 200}, {20, 20, 200, 120}, 8, focusRing, 1.5}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.name); });

// A card resized at every step of a divider drag keeps its shadow without blurring again.
TEST_F(DesignTest, ResizingAShadowBlursNothingAgain) {
    ShadowCache& cache = ShadowCache::instance();
    cache.clear();
    QImage image = canvas(700, 500);
    QPainter painter(&image);
    cache.drawRoundedRect(painter, QRectF(20, 20, 300, 200), 12, focusRing);
    const int blurred = cache.cachedCount();
    for (int step = 1; step <= 40; ++step)
        cache.drawRoundedRect(painter, QRectF(20, 20, 300 + 7 * step, 200 + 3 * step), 12, focusRing);
    EXPECT_EQ(cache.cachedCount(), blurred);
}

} // namespace
} // namespace kelvra::test
