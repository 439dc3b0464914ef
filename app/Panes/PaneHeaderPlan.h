#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Panes/PaneHeaderControl.h"

namespace kelvra {

// Which header controls a pane card shows at its current width, and which of them in compact form.
// The pane card computes a plan each time it draws its header (resolve(width, candidates(inputs)))
// and keeps none: narrow panes first compact, then drop, the controls of highest rank; the close
// button always stays.
struct PaneHeaderPlan {
    // What the pane card knows about its pane.
    struct Inputs {
        enum class CloudPresence { absent, idle, engaged };

        bool isTerminal = false;
        std::optional<std::string> callsign;
        CloudPresence cloud = CloudPresence::absent;
        bool showsCheckpoints = false;
        bool showsRecycle = false;
        bool canMaximize = false;
        std::optional<std::string> accountLabel;
        bool showsCrew = false;
        bool showsCrewMail = false;

        bool operator==(const Inputs&) const = default;
    };

    struct Candidate {
        PaneHeaderControl control;
        double width = 0;                   // full form, points
        std::optional<double> compactWidth; // none: no compact form
        int rank = 0;                       // higher ranks go first; rank 0 is never dropped

        bool operator==(const Candidate&) const = default;
    };

    std::set<PaneHeaderControl> visible;
    std::set<PaneHeaderControl> compact; // always a subset of visible

    bool operator==(const PaneHeaderPlan&) const = default;

    static std::vector<Candidate> candidates(const Inputs& inputs);
    static PaneHeaderPlan resolve(double width, const std::vector<Candidate>& candidates);

    // Width of the header row this plan gives for those candidates: 80 points for the title and
    // the rest of the header, 8 points before each control and after the last.
    double rowWidth(const std::vector<Candidate>& candidates) const;
};

} // namespace kelvra
