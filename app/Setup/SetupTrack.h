#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The groups of the setup checklist, in the order they are shown; the raw value is the case name.
enum class SetupTrack { baseline, agents, containers, vereza, integrations, permissions };

const std::array<SetupTrack, 6>& allSetupTracks();
std::string_view rawValue(SetupTrack track);
std::optional<SetupTrack> setupTrackFromRawValue(std::string_view raw);

} // namespace kelvra
