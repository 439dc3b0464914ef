#include "CrewModelFixture.h"

#include "Settings/SettingsStore.h"

namespace kelvra::test {

namespace {

constexpr Date kCrewClockStart{std::chrono::seconds(1767225600)}; // 2026-01-01T00:00:00Z

} // namespace

CrewModelTest::CrewModelTest() {
    model->setClock([clock = scheduler] { return kCrewClockStart + clock->now(); });
    watchToasts();
}

CrewModelTest::~CrewModelTest() {
    for (const auto& [pane, session] : model->terminalSessions())
        session->terminate();
}

void CrewModelTest::relaunchModel() {
    model.reset();
    model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    model->setClock([clock = scheduler] { return kCrewClockStart + clock->now(); });
    watchToasts();
}

void CrewModelTest::watchToasts() {
    QObject::connect(model.get(), &AppModel::toastsChanged, [this] {
        for (const Toast& toast : model->toasts()) {
            const std::string key = toast.id.toString() + "\n" + toast.text;
            if (std::find(m_seenToasts.begin(), m_seenToasts.end(), key) == m_seenToasts.end()) {
                m_seenToasts.push_back(key);
                shownToasts.push_back(toast.text);
            }
        }
    });
}

Date CrewModelTest::now() const {
    return kCrewClockStart + scheduler->now();
}

std::shared_ptr<WorkspaceTab> CrewModelTest::addCrewWorkspace(int panes) {
    auto workspace = workspaceWithPanes({panes});
    model->addWorkspace(workspace);
    for (const Uuid& id : workspace->allLeafIDs()) {
        addSession(id, folder().string());
        model->agentTrackers().insert(id, std::make_unique<CLIAgentSessionTracker>([this] { return now(); }));
    }
    return workspace;
}

void CrewModelTest::launchAgent(const Uuid& pane, const std::string& command) {
    CLIAgentSessionTracker& tracker = trackerOf(pane);
    tracker.commandSubmitted(QString::fromStdString(command));
    crew().agentLaunched(pane, *tracker.agent(), command);
}

void CrewModelTest::exitAgent(const Uuid& pane) {
    trackerOf(pane).commandFinished();
    crew().agentExited(pane);
}

void CrewModelTest::setCrewSettings(bool enabled, bool autoDelivery) {
    AppSettings settings = model->settings();
    settings.crewEnabled = enabled;
    settings.crewAutoDelivery = autoDelivery;
    model->setSettings(std::move(settings));
}

CLIAgentEvent hookEvent(CLIAgentEventType type, std::optional<std::string> summary) {
    CLIAgentEvent event;
    event.type = type;
    event.agent = "claude";
    event.summary = std::move(summary);
    return event;
}

std::string namesOf(const std::vector<CrewMember>& members) {
    std::string names;
    for (const CrewMember& member : members)
        names += (names.empty() ? "" : ",") + member.name + "/" + std::string(rawValue(member.role));
    return names;
}

} // namespace kelvra::test
