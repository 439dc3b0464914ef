#pragma once

#include "CrewModelFixture.h"

#include <map>
#include <string>
#include <vector>

namespace kelvra::test {

// A crew of known callsigns seated in one workspace (the first name the orchestrator), each agent
// running and its pane ready for prompts; every prompt the crew types is recorded per pane.
class CrewTeamTest : public CrewModelTest {
public:
    // Agents of `running` names start; the others keep offline seats.
    void seatCrew(const std::vector<std::string>& names, const std::vector<std::string>& running = {});
    const Uuid& paneOf(const std::string& name) const { return m_panes.at(name); }
    Uuid workspaceID() const { return m_workspace->id(); }
    std::shared_ptr<WorkspaceTab> workspace() const { return m_workspace; }
    crew::CrewResponse send(const std::optional<std::string>& from, const std::string& to, const std::string& body);
    // The person types a key into the pane's prompt.
    void typeInto(const std::string& name);
    // What was typed into a pane: (display label, prompt) per delivery, in order.
    std::map<Uuid, std::vector<std::pair<std::string, std::string>>> typed;
    std::vector<std::string> labelsOf(const std::string& name) const;
    const std::vector<CrewMail> queueOf(const std::string& name) const;
    bool hasHeldToast(const std::string& name) const;
    const Toast* toastWithObject(const std::string& objectID) const;
    const Toast* toastWithText(const std::string& text) const;
    // The display label of the last prompt typed into the pane.
    std::string displayedIn(const std::string& name) const;

private:
    std::shared_ptr<WorkspaceTab> m_workspace;
    std::map<std::string, Uuid> m_panes;
    std::map<Uuid, std::string> m_lastDisplay;
};

} // namespace kelvra::test
