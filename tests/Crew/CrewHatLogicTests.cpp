#include "Crew/CrewHatLogic.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Seat = CrewHatLogic::Seat;

const Uuid kA = *Uuid::parse("00000000-0000-4000-8000-00000000000a");
const Uuid kB = *Uuid::parse("00000000-0000-4000-8000-00000000000b");
const Uuid kC = *Uuid::parse("00000000-0000-4000-8000-00000000000c");
const Date kT0 = *IsoDate::parse("2025-01-01T00:00:00Z");

Seat orchestrator(Uuid pane, bool present, Date joined = kT0) {
    return {pane, CrewRole::orchestrator, present, joined};
}
Seat worker(Uuid pane, bool present, Date joined = kT0) {
    return {pane, CrewRole::worker, present, joined};
}

struct AdmitCase {
    const char* name;
    std::vector<Seat> seats;
    CrewHatLogic::Admission expected;
};

class CrewHatAdmitTest : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(CrewHatAdmitTest, Admits) {
    EXPECT_EQ(CrewHatLogic::admitNewSeat(GetParam().seats), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, CrewHatAdmitTest,
    ::testing::Values(
        AdmitCase{"EmptyWorkspace", {}, {CrewRole::orchestrator, std::nullopt}},
        AdmitCase{"PresentOrchestrator", {worker(kA, true), orchestrator(kB, true)}, {CrewRole::worker, std::nullopt}},
        AdmitCase{"AbsentOrchestratorIsDemoted", {orchestrator(kA, false), worker(kB, true)},
                  {CrewRole::orchestrator, kA}},
        AdmitCase{"FirstOfTwoAbsentOrchestrators", {worker(kC, true), orchestrator(kB, false), orchestrator(kA, false)},
                  {CrewRole::orchestrator, kB}},
        AdmitCase{"OnlyWorkers", {worker(kA, true), worker(kB, false)}, {CrewRole::orchestrator, std::nullopt}}),
    [](const auto& row) { return std::string(row.param.name); });

struct SuccessorCase {
    const char* name;
    std::vector<Seat> seats;
    std::optional<Uuid> expected;
};

class CrewHatSuccessorTest : public ::testing::TestWithParam<SuccessorCase> {};

TEST_P(CrewHatSuccessorTest, Chooses) {
    EXPECT_EQ(CrewHatLogic::successor(GetParam().seats), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, CrewHatSuccessorTest,
    ::testing::Values(
        SuccessorCase{"AbsentOrchestratorStillSeated", {orchestrator(kA, false), worker(kB, true)}, std::nullopt},
        SuccessorCase{"PresentOrchestrator", {orchestrator(kA, true), worker(kB, true)}, std::nullopt},
        SuccessorCase{"EarliestPresentSeat",
                      {worker(kA, true, kT0 + 20s), worker(kB, false, kT0), worker(kC, true, kT0 + 10s)}, kC},
        SuccessorCase{"FirstInOrderOnEqualTimes", {worker(kB, true), worker(kA, true), worker(kC, true)}, kB},
        SuccessorCase{"OnlyAbsentSeats", {worker(kA, false), worker(kB, false)}, std::nullopt},
        SuccessorCase{"NoSeats", {}, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct ResumeCase {
    const char* name;
    std::vector<Seat> seats;
    CrewRole expected; // of pane kA
};

class CrewHatResumeTest : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(CrewHatResumeTest, Resumes) {
    EXPECT_EQ(CrewHatLogic::roleOnResume(kA, GetParam().seats), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, CrewHatResumeTest,
    ::testing::Values(ResumeCase{"NoSeats", {}, CrewRole::worker},
                      ResumeCase{"NoSeatForThePane", {worker(kB, true)}, CrewRole::worker},
                      ResumeCase{"OrchestratorStaysOne", {orchestrator(kA, false), orchestrator(kB, true)},
                                 CrewRole::orchestrator},
                      ResumeCase{"WorkerWithoutAnyOrchestrator", {worker(kA, false), worker(kB, true)},
                                 CrewRole::orchestrator},
                      ResumeCase{"WorkerBesideAbsentOrchestrator", {worker(kA, false), orchestrator(kB, false)},
                                 CrewRole::worker},
                      ResumeCase{"WorkerBesidePresentOrchestrator", {orchestrator(kB, true), worker(kA, false)},
                                 CrewRole::worker}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewHatLogic, SuccessorAfterTheAbsentOrchestratorLeaves) {
    std::vector<Seat> seats{orchestrator(kA, false), worker(kB, true, kT0 + 5s), worker(kC, true, kT0 + 1s)};
    EXPECT_EQ(CrewHatLogic::successor(seats), std::nullopt);
    seats.erase(seats.begin());
    EXPECT_EQ(CrewHatLogic::successor(seats), kC);
}

} // namespace
} // namespace kelvra
