// The frame pacer, on a scheduler whose time moves only when the test says so: while frames come
// in a run, requests sooner than a refresh after a frame are held and gathered into one
// redelivered request.
#include "App/FramePacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ManualScheduler.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

// At `at` milliseconds an update request reaches the window; `drawn` is whether it is drawn then.
struct Request {
    int at;
    bool drawn;
};

struct PacingRow {
    std::string name;
    std::vector<Request> requests;
    // When the held request came back, in milliseconds; each is drawn.
    std::vector<int> redelivered;
};

class FramePacing : public testing::TestWithParam<PacingRow> {};

TEST_P(FramePacing, HoldsRequestsSoonerThanARefreshAndRedeliversThemOnce) {
    const PacingRow& row = GetParam();
    auto scheduler = std::make_shared<test::ManualScheduler>();
    std::vector<int> redelivered;
    FramePacer* pacer = nullptr;
    FramePacer made(
        [&] {
            redelivered.push_back(int(scheduler->now().count()));
            EXPECT_TRUE(pacer->admit()) << "a redelivered request is drawn";
        },
        scheduler, [&] { return std::chrono::steady_clock::time_point(scheduler->now()); });
    pacer = &made;
    for (const Request& request : row.requests) {
        scheduler->advance(std::chrono::milliseconds(request.at) - scheduler->now());
        EXPECT_EQ(pacer->admit(), request.drawn) << "request at " << request.at << " ms";
    }
    scheduler->advance(1s);
    EXPECT_EQ(redelivered, row.redelivered);
}

INSTANTIATE_TEST_SUITE_P(
    FramePacer, FramePacing,
    testing::Values(PacingRow{"TheFirstRequestIsDrawnAtOnce", {{0, true}}, {}},
                    PacingRow{"RequestsWellApartAreEachDrawnAtOnce", {{0, true}, {30, true}, {60, true}}, {}},
                    PacingRow{"AFrameAfterALoneOneIsDrawnAtOnce", {{0, true}, {3, true}}, {}},
                    PacingRow{"AnEarlyRequestInARunIsHeldUntilTheRefreshHasPassed", {{0, true}, {3, true}, {5, false}},
                              {19}},
                    PacingRow{"RequestsWhileOneIsHeldJoinIt", {{0, true}, {3, true}, {6, false}, {9, false}, {15, false}},
                              {19}},
                    PacingRow{"TwoFramesALittleMoreThanARefreshApartStillMakeARun", {{0, true}, {20, true}, {25, false}},
                              {36}},
                    PacingRow{"ARunKeepsItsFramesARefreshApartUntilItEnds",
                              {{0, true}, {3, true}, {5, false}, {22, false}, {60, true}},
                              {19, 35}}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
