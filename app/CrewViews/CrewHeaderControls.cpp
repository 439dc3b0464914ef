#include "CrewViews/CrewHeaderControls.h"

#include "AppModel/AppModel.h"
#include "Crew/CrewModel.h"

namespace kelvra::CrewHeaderControls {

std::optional<CrewMember> badgeMember(const AppModel& app, const Uuid& pane) { return app.crew().member(pane); }

bool isDormant(const AppModel& app, const Uuid& pane) {
    const CLIAgentSessionTracker* tracker = app.agentTrackers().find(pane);
    return tracker == nullptr || !tracker->agent().has_value();
}

bool showsMail(const AppModel& app, const Uuid& pane) {
    return app.crew().member(pane).has_value() && !app.crew().waitingMail(pane).empty();
}

} // namespace kelvra::CrewHeaderControls
