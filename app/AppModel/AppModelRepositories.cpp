#include "AppModel/AppModel.h"

#include <variant>


namespace kelvra {

namespace {

std::string mentionName(const Skill& skill) {
    return "#" + skill.name;
}

// Failures are shown as errors, not in the success colour of the other notices here.
ToastOptions errorToast() {
    ToastOptions options;
    options.kind = ToastKind::error;
    return options;
}

} // namespace

std::vector<std::string> AppModel::workspaceRepoRoots() const {
    std::vector<std::string> candidates;
    for (const auto& workspace : m_tabs) {
        for (const Uuid& pane : workspace->allLeafIDs()) {
            if (const TerminalSession* session = m_terminalSessions.find(pane))
                candidates.push_back(session->hostWorkingDirectory());
            if (const GitReviewModel* review = m_gitReviewModels.find(pane))
                candidates.push_back(review->repoPath());
        }
    }
    return m_repoRoots.rootsOf(candidates);
}

// The work reads the repositories and settings when it fires, so that the last state of a burst
// (a restored layout, a setting flipped back) is the one acted on.
void AppModel::refreshSlashCommandsSoon() {
    m_slashCommandRefreshWork.start(repositoryRefreshDebounce, [this] {
        m_slashCommands->refresh(workspaceRepoRoots(), m_settings.importClaudeSlashCommands,
                                 m_settings.syncSlashCommandsToAgents);
    });
}

void AppModel::refreshSkillsSoon() {
    m_skillRefreshWork.start(repositoryRefreshDebounce, [this] { m_skills->refresh(workspaceRepoRoots()); });
}

void AppModel::syncMCPConnectionsSoon() {
    if (!m_mcpConnections ||
        (m_mcpConnections->connectedCount() == 0 && m_mcpConnections->store().managedServersByRoot.empty()))
        return;
    m_mcpSyncWork.start(repositoryRefreshDebounce, [this] {
        if (m_mcpConnections)
            m_mcpConnections->syncIfNeeded(workspaceRepoRoots());
    });
}

void AppModel::setMCPConnections(std::unique_ptr<MCPConnectionsModel> connections) {
    m_mcpSyncWork.cancel();
    m_mcpConnections = std::move(connections);
}

std::optional<std::string> AppModel::skillMention(const Skill& skill, const std::string& workingDirectory) {
    auto attached = m_skills->attach(skill, workingDirectory);
    if (!attached) {
        showToast("Couldn't add " + mentionName(skill) + " to the repository", errorToast());
        return std::nullopt;
    }
    announceSkillInstall(attached->outcome, skill, "repository");
    return attached->mention;
}

void AppModel::announceSkillInstall(const std::optional<SkillInstaller::Outcome>& outcome, const Skill& skill,
                                    const std::string& destination) {
    if (!outcome)
        return;
    using Kind = SkillInstaller::Outcome::Kind;
    switch (outcome->kind) {
    case Kind::installed:
        showToast("Skill " + mentionName(skill) + " added to the " + destination);
        refreshSkillsSoon();
        return;
    case Kind::updated:
        showToast("Skill " + mentionName(skill) + " updated in the " + destination);
        refreshSkillsSoon();
        return;
    case Kind::upToDate:
        return;
    case Kind::keptEdited:
        showToast("Kept your edited copy of " + mentionName(skill));
        return;
    case Kind::failed:
        showToast("Skill install failed: " + outcome->message, errorToast());
        return;
    }
}

void AppModel::attachSkill(const Skill& skill, const Uuid& pane) {
    const TerminalSession* session = m_terminalSessions.find(pane);
    if (!session) {
        showToast("Target pane is gone", errorToast());
        return;
    }
    const auto mention = skillMention(skill, session->workingDirectory());
    if (!mention)
        return;
    setActiveModal(std::nullopt);
    injectPrompt(pane, *mention + " ");
}

std::optional<std::string> AppModel::createPersonalSkill(const std::string& name, const std::string& markdown) {
    auto created = m_skills->createPersonalSkill(name, markdown);
    if (const auto* error = std::get_if<SkillStore::CreateSkillError>(&created)) {
        showToast(error->description(), errorToast());
        return std::nullopt;
    }
    showToast("Skill #" + name + " created in the personal library");
    m_skills->refresh(workspaceRepoRoots());
    return std::get<std::string>(std::move(created));
}

} // namespace kelvra
