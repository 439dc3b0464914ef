#include "Setup/SetupTrack.h"

#include "core/RawValues.h"

namespace kelvra {

namespace {
constexpr std::array<std::string_view, 6> kSetupTrackNames{"baseline", "agents",       "containers",
                                                           "vereza",   "integrations", "permissions"};
}

const std::array<SetupTrack, 6>& allSetupTracks() {
    static constexpr auto all = RawValues::allCases<SetupTrack, 6>();
    return all;
}

std::string_view rawValue(SetupTrack track) {
    return kSetupTrackNames[std::size_t(track)];
}

std::optional<SetupTrack> setupTrackFromRawValue(std::string_view raw) {
    return RawValues::find<SetupTrack>(kSetupTrackNames, raw);
}

} // namespace kelvra
