#pragma once

#include <string>
#include <vector>

#include "Setup/SetupStepID.h"
#include "Setup/SetupTrack.h"

namespace kelvra {

// One item of the setup checklist as the catalogue describes it: its identity, group, title and
// the one line that says why it matters. Relevance rules, probes and actions join it with the
// checklist itself.
struct SetupStep final {
    SetupStepID id;
    SetupTrack track;
    std::string title;
    std::string summary;

    bool operator==(const SetupStep&) const = default;
};

// The fixed list of what a machine may need before the application is useful, track by track.
namespace SetupCatalog {

// All steps in track order; without the internal platform's token step when `quennmark` is
// false (23 steps instead of 24).
std::vector<SetupStep> steps(bool quennmark);
// steps(InternalIntegrations::quennmark()), built once.
const std::vector<SetupStep>& allSteps();

} // namespace SetupCatalog
} // namespace kelvra
