#pragma once

#include <optional>

#include "Crew/CrewMember.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;

// What a pane header asks before it mounts the crew controls: whether the pane holds a crew seat
// (the badge), whether that seat's agent is gone (the dormant badge), and whether mail waits for
// it (the mail button).
namespace CrewHeaderControls {

// The member seated in the pane; none while the crew is off or nobody sits there.
std::optional<CrewMember> badgeMember(const AppModel& app, const Uuid& pane);
// The pane holds its seat but no agent runs in it.
bool isDormant(const AppModel& app, const Uuid& pane);
// A member sits in the pane and at least one message waits for it.
bool showsMail(const AppModel& app, const Uuid& pane);

} // namespace CrewHeaderControls

} // namespace kelvra
