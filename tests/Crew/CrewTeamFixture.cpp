#include "CrewTeamFixture.h"

#include "Agents/PromptKeystroke.h"
#include "core/DataPaths.h"

namespace kelvra::test {

void CrewTeamTest::seatCrew(const std::vector<std::string>& names, const std::vector<std::string>& runningNames) {
    const std::vector<std::string>& running = runningNames.empty() ? names : runningNames;
    m_workspace = workspaceWithPanes({int(names.size())});
    std::vector<CrewMember> members;
    for (std::size_t i = 0; i < names.size(); ++i) {
        CrewMember member;
        member.paneID = pane(*m_workspace, int(i));
        member.name = names[i];
        member.role = i == 0 ? CrewRole::orchestrator : CrewRole::worker;
        member.agent = CLIAgent::claude;
        member.joinedAt = now() + std::chrono::seconds(i);
        members.push_back(member);
        m_panes[names[i]] = member.paneID;
    }
    CrewStore(DataPaths::configDirectory() / "crew.json").save(members);
    relaunchModel();
    model->addWorkspace(m_workspace);
    for (const Uuid& id : m_workspace->allLeafIDs()) {
        TerminalSession& session = addSession(id, folder().string());
        session.onCommandSubmitted = [this, id](const std::string& display) { m_lastDisplay[id] = display; };
        model->agentTrackers().insert(id, std::make_unique<CLIAgentSessionTracker>([this] { return now(); }));
    }
    crew().onDelivery = [this](const Uuid& id, const std::string& prompt) {
        typed[id].emplace_back(m_lastDisplay[id], prompt);
    };
    crew().start();
    for (const std::string& name : running)
        launchAgent(m_panes.at(name));
    advance(CrewModel::launchReadiness);
}

crew::CrewResponse CrewTeamTest::send(const std::optional<std::string>& from, const std::string& to,
                                      const std::string& body) {
    return crew().send(from ? std::optional(paneOf(*from)) : std::nullopt, workspaceID(), to, body);
}

void CrewTeamTest::typeInto(const std::string& name) {
    trackerOf(paneOf(name)).keystroke(PromptKeystroke::of(PromptKeystroke::Kind::other), true);
}

std::vector<std::string> CrewTeamTest::labelsOf(const std::string& name) const {
    std::vector<std::string> labels;
    if (const auto found = typed.find(paneOf(name)); found != typed.end())
        for (const auto& [label, prompt] : found->second)
            labels.push_back(label);
    return labels;
}

const std::vector<CrewMail> CrewTeamTest::queueOf(const std::string& name) const {
    const auto found = crew().mail().find(paneOf(name));
    return found == crew().mail().end() ? std::vector<CrewMail>{} : found->second;
}

const Toast* CrewTeamTest::toastWithObject(const std::string& objectID) const {
    for (const Toast& toast : model->toasts())
        if (toast.objectID == objectID)
            return &toast;
    return nullptr;
}

const Toast* CrewTeamTest::toastWithText(const std::string& text) const {
    for (const Toast& toast : model->toasts())
        if (toast.text == text)
            return &toast;
    return nullptr;
}

std::string CrewTeamTest::displayedIn(const std::string& name) const {
    const auto found = m_lastDisplay.find(paneOf(name));
    return found == m_lastDisplay.end() ? std::string() : found->second;
}

bool CrewTeamTest::hasHeldToast(const std::string& name) const {
    return toastWithObject("crew-mail-" + paneOf(name).toString()) != nullptr;
}

} // namespace kelvra::test
