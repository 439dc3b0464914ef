#include <gtest/gtest.h>

#include "Panes/PaneDropZone.h"

namespace kelvra {
namespace {

using D = SplitDirection;

struct ZoneCase {
    std::string name;
    PanePoint point;
    PaneRect frame;
    std::optional<PaneDropZone> favoring;
    PaneDropZone expected;
};

class DropZoneResolve : public testing::TestWithParam<ZoneCase> {};

TEST_P(DropZoneResolve, PicksZone) {
    const ZoneCase& row = GetParam();
    EXPECT_EQ(PaneDropZone::resolve(row.point, row.frame, row.favoring, 6), row.expected);
}

const PaneRect card{0, 0, 400, 300}; // centre region (100, 75, 200, 150)
const auto center = PaneDropZone::center();
const auto left = PaneDropZone::edge(D::left);
const auto right = PaneDropZone::edge(D::right);
const auto up = PaneDropZone::edge(D::up);
const auto down = PaneDropZone::edge(D::down);

INSTANTIATE_TEST_SUITE_P(
    Rows, DropZoneResolve,
    testing::Values(
        ZoneCase{"CentreRegionMinimumIsInclusive", {100, 75}, card, std::nullopt, center},
        ZoneCase{"CentreRegionMaximumIsExclusive", {300, 150}, card, std::nullopt, right},
        ZoneCase{"JustLeftOfCentre", {99, 150}, card, std::nullopt, left},
        ZoneCase{"CentreShownGrowsBySix", {94, 150}, card, center, center},
        ZoneCase{"CentreShownGrowsNoFurther", {93, 150}, card, center, left},
        ZoneCase{"SideShownShrinksCentre", {105, 150}, card, left, left},
        ZoneCase{"SideShownCentreStillReachable", {106, 150}, card, left, center},
        ZoneCase{"NearestSideWins", {80, 74}, card, std::nullopt, up},
        ZoneCase{"ShownSideGetsSixPoints", {78, 74}, card, left, left},
        ZoneCase{"TieGoesToEarlierSide", {0, 0}, PaneRect{0, 0, 480, 360}, std::nullopt, left},
        ZoneCase{"PointBeyondSideGetsThatSide", {-10, 20}, card, std::nullopt, left},
        ZoneCase{"PointBelowGetsLowerSide", {200, 310}, card, std::nullopt, down},
        ZoneCase{"NarrowCardOffersOnlyUpAndDown", {10, 300}, PaneRect{0, 0, 200, 500}, std::nullopt, down},
        ZoneCase{"NarrowCardTieGoesUp", {10, 250}, PaneRect{0, 0, 200, 500}, std::nullopt, up},
        ZoneCase{"SmallCardOffersOnlyCentre", {1, 1}, PaneRect{0, 0, 200, 150}, std::nullopt, center},
        ZoneCase{
            "WidthExactlyTwiceMinimumOffersSides", {1, 100}, PaneRect{0, 0, 240, 179}, std::nullopt, left}),
    [](const testing::TestParamInfo<ZoneCase>& row) { return row.param.name; });

struct HighlightCase {
    std::string name;
    PaneDropZone zone;
    PaneRect expected;
};

class DropZoneHighlight : public testing::TestWithParam<HighlightCase> {};

TEST_P(DropZoneHighlight, CoversItsPart) {
    EXPECT_EQ(GetParam().zone.highlightRect(PaneRect{10, 20, 400, 300}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DropZoneHighlight,
                         testing::Values(HighlightCase{"Left", left, {10, 20, 200, 300}},
                                         HighlightCase{"Right", right, {210, 20, 200, 300}},
                                         HighlightCase{"Up", up, {10, 20, 400, 150}},
                                         HighlightCase{"Down", down, {10, 170, 400, 150}},
                                         HighlightCase{"Centre", center, {10, 20, 400, 300}}),
                         [](const testing::TestParamInfo<HighlightCase>& row) { return row.param.name; });

} // namespace
} // namespace kelvra
