#include "Crew/CrewHatLogic.h"

#include <algorithm>

namespace kelvra {

namespace {

bool isOrchestrator(const CrewHatLogic::Seat& seat) {
    return seat.role == CrewRole::orchestrator;
}

} // namespace

CrewHatLogic::Admission CrewHatLogic::admitNewSeat(const std::vector<Seat>& seats) {
    if (std::any_of(seats.begin(), seats.end(), [](const Seat& seat) { return isOrchestrator(seat) && seat.isPresent; }))
        return {CrewRole::worker, std::nullopt};
    const auto absent = std::find_if(seats.begin(), seats.end(), isOrchestrator);
    return {CrewRole::orchestrator, absent == seats.end() ? std::nullopt : std::optional(absent->paneID)};
}

std::optional<Uuid> CrewHatLogic::successor(const std::vector<Seat>& seats) {
    if (std::any_of(seats.begin(), seats.end(), isOrchestrator))
        return std::nullopt;
    const Seat* first = nullptr;
    for (const Seat& seat : seats)
        if (seat.isPresent && (!first || seat.joinedAt < first->joinedAt))
            first = &seat;
    return first ? std::optional(first->paneID) : std::nullopt;
}

CrewRole CrewHatLogic::roleOnResume(const Uuid& paneID, const std::vector<Seat>& seats) {
    const auto own = std::find_if(seats.begin(), seats.end(), [&](const Seat& seat) { return seat.paneID == paneID; });
    if (own == seats.end())
        return CrewRole::worker;
    if (isOrchestrator(*own) || std::none_of(seats.begin(), seats.end(), isOrchestrator))
        return CrewRole::orchestrator;
    return CrewRole::worker;
}

} // namespace kelvra
