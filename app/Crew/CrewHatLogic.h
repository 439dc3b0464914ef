#pragma once

#include <optional>
#include <vector>

#include "Crew/CrewRole.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// Who wears the orchestrator's hat in a workspace: the role of a newcomer, the successor when the
// orchestrator leaves, and the role of a member whose agent starts again. Pure.
class CrewHatLogic final {
public:
    CrewHatLogic() = delete;

    // One member as the role rules see it.
    struct Seat {
        Uuid paneID;
        CrewRole role = CrewRole::worker;
        bool isPresent = false; // its agent runs, or its pane is being prepared or expected
        Date joinedAt;

        bool operator==(const Seat&) const = default;
    };

    struct Admission {
        CrewRole role = CrewRole::worker;
        std::optional<Uuid> demote; // an absent orchestrator that must become a worker now

        bool operator==(const Admission&) const = default;
    };

    // A worker when a present orchestrator sits among the seats; otherwise the orchestrator, and
    // the first (absent) orchestrator seat, if any, is demoted.
    static Admission admitNewSeat(const std::vector<Seat>& seats);
    // None while any seat holds the orchestrator role, present or not; otherwise the present seat
    // that joined first (the first in order among equal times), or none.
    static std::optional<Uuid> successor(const std::vector<Seat>& seats);
    // An orchestrator stays one; a worker becomes the orchestrator only when no seat holds that
    // role; a pane without a seat is a worker.
    static CrewRole roleOnResume(const Uuid& paneID, const std::vector<Seat>& seats);
};

} // namespace kelvra
