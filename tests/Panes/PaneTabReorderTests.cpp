#include <gtest/gtest.h>

#include "Panes/PaneTabReorder.h"

namespace kelvra {
namespace {

// Tabs 100 points wide.
PaneTabReorder dragOf(int source, double translation, int count = 5) {
    return {Uuid::random(), source, translation, 100, count};
}

struct DestinationCase {
    std::string name;
    int source;
    double translation;
    int count;
    int destination;
};

class TabDestination : public testing::TestWithParam<DestinationCase> {};

TEST_P(TabDestination, RoundsToWholeTabs) {
    const DestinationCase& row = GetParam();
    EXPECT_EQ(dragOf(row.source, row.translation, row.count).destination(), row.destination);
}

INSTANTIATE_TEST_SUITE_P(Rows, TabDestination,
                         testing::Values(DestinationCase{"UnderHalfStays", 1, 49, 5, 1},
                                         DestinationCase{"ExactlyHalfIsAStep", 1, 50, 5, 2},
                                         DestinationCase{"RoundsToNearest", 1, 151, 5, 3},
                                         DestinationCase{"CappedAtLastTab", 1, 1000, 5, 4},
                                         DestinationCase{"HalfBackwardsIsAStep", 1, -50, 5, 0},
                                         DestinationCase{"UnderHalfBackwardsStays", 1, -49, 5, 1},
                                         DestinationCase{"HeldAtFirstTab", 1, -1000, 5, 0},
                                         DestinationCase{"LoneTabCannotMove", 0, 300, 1, 0},
                                         DestinationCase{"NoTabsLeftGivesZero", 0, 300, 0, 0}),
                         [](const testing::TestParamInfo<DestinationCase>& row) { return row.param.name; });

struct OffsetCase {
    std::string name;
    int source;
    double translation;
    std::vector<double> offsets; // of tabs 0 to 4
};

class TabOffsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(TabOffsets, SlidePassedTabsAside) {
    const OffsetCase& row = GetParam();
    const PaneTabReorder reorder = dragOf(row.source, row.translation);
    std::vector<double> offsets;
    for (int i = 0; i < 5; ++i)
        offsets.push_back(reorder.offset(i));
    EXPECT_EQ(offsets, row.offsets);
}

INSTANTIATE_TEST_SUITE_P(Rows, TabOffsets,
                         testing::Values(OffsetCase{"ForwardPassesTwoTabs", 1, 210, {0, 210, -100, -100, 0}},
                                         OffsetCase{"BackwardPassesTwoTabs", 3, -190, {0, 100, 100, -190, 0}},
                                         OffsetCase{
                                             "DraggedTabHeldAtRowStart", 1, -1000, {100, -100, 0, 0, 0}},
                                         OffsetCase{"LastTabHeldAtRowEnd", 4, 30, {0, 0, 0, 0, 0}},
                                         OffsetCase{"SmallDragMovesOnlyDraggedTab", 2, 20, {0, 0, 20, 0, 0}}),
                         [](const testing::TestParamInfo<OffsetCase>& row) { return row.param.name; });

} // namespace
} // namespace kelvra
