#include "Crew/CrewRole.h"

#include <array>

#include "core/RawValues.h"

namespace kelvra {

namespace {

constexpr std::array<std::string_view, 2> kRawValues{"orchestrator", "worker"};

} // namespace

std::string_view rawValue(CrewRole role) {
    return kRawValues[std::size_t(role)];
}

std::optional<CrewRole> crewRoleFromRawValue(std::string_view raw) {
    return RawValues::find<CrewRole>(kRawValues, raw);
}

} // namespace kelvra
