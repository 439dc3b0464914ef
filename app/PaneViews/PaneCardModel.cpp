#include "PaneViews/PaneCardModel.h"

#include <limits>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/PaneTabStripModel.h"

namespace kelvra {

PaneCardModel::PaneCardModel(AppModel& app, WorkspaceTab& tab, PaneLeaf leaf, const PaneCardMounts& mounts,
                             PaneDragController* dragController)
    : m_app(app), m_tab(tab), m_leaf(std::move(leaf)), m_mounts(mounts), m_drag(dragController) {}

PaneActivation PaneCardModel::activation() const {
    return activation(m_tab, m_leaf.id);
}

PaneActivation PaneCardModel::activation(WorkspaceTab& tab, const Uuid& pane) {
    WorkspaceTab* workspace = &tab;
    // The workspace outlives its cards; the action is only run from inside them.
    return PaneActivation{pane, workspace, [workspace, pane] {
                              const std::optional<WorkspaceTab::PaneTab> shown = workspace->activePaneTab();
                              if (shown && shown->focusedPaneID != pane && shown->paneTree.leaf(pane))
                                  workspace->setFocusedPaneID(pane);
                          }};
}

bool PaneCardModel::isFocused() const {
    return m_tab.focusedPaneID() == m_leaf.id;
}

bool PaneCardModel::isMaximized() const {
    const std::optional<WorkspaceTab::PaneTab> shown = m_tab.activePaneTab();
    return shown && shown->maximizedPaneID == m_leaf.id;
}

bool PaneCardModel::isAgentMenuOpen() const {
    return m_app.paneAgentMenuPaneID() == m_leaf.id;
}

bool PaneCardModel::isBeingDragged() const {
    return m_drag && m_drag->drag() && m_drag->drag()->paneId == m_leaf.id;
}

bool PaneCardModel::canDrag() const {
    const std::optional<WorkspaceTab::PaneTab> shown = m_tab.activePaneTab();
    return shown && shown->paneTree.leafIds().size() > 1 && !shown->maximizedPaneID;
}

double PaneCardModel::inactiveDimming() const {
    return !isFocused() && m_app.settings().dimInactivePanes ? 0.25 : 0;
}

double PaneCardModel::dragDimming() const {
    return isBeingDragged() ? 0.45 : 0;
}

bool PaneCardModel::showsFocusRing() const {
    return isFocused() && m_app.settings().showActivePaneBorder;
}

Color PaneCardModel::ringColor() const {
    return ringColor(m_app.theme(), m_tab.borderColorIndex(), m_app.auraColorIndex(m_tab));
}

Color PaneCardModel::ringColor(const Theme& theme, std::optional<int> borderIndex,
                               std::optional<int> auraIndex) {
    const std::optional<int> index = borderIndex ? borderIndex : auraIndex;
    // Stored data may hold any number; only the terminal palette has colours for it.
    if (!index || *index < 0 || *index > 255)
        return theme.accent;
    return PaneTabStripModel::auraColor(theme, index);
}

CLIAgentSessionTracker* PaneCardModel::activeTracker() const {
    CLIAgentSessionTracker* tracker = m_app.agentTrackers().find(m_leaf.id);
    return tracker && tracker->agent() ? tracker : nullptr;
}

bool PaneCardModel::isRecycleNudging(PaneKind kind, const AppSettings& settings,
                                     std::optional<std::int64_t> tokens) {
    if (kind != PaneKind::terminal || !tokens)
        return false;
    const std::optional<std::int64_t> threshold = MemoryModel::recycleChipThreshold(settings);
    return threshold && *tokens >= *threshold;
}

bool PaneCardModel::isRecycleNudging() const {
    const auto tokens =
        m_mounts.contextEstimateTokens ? m_mounts.contextEstimateTokens(m_leaf.id) : std::nullopt;
    return isRecycleNudging(m_leaf.kind, m_app.settings(), tokens);
}

std::optional<PaneAgentAccount> PaneCardModel::agentAccount() const {
    if (!activeTracker())
        return std::nullopt;
    const auto found = m_app.paneAgentAccounts().find(m_leaf.id);
    if (found == m_app.paneAgentAccounts().end())
        return std::nullopt;
    if (m_app.agentAccounts().state().accountsFor(found->second.kind).empty())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> PaneCardModel::crewMemberName() const {
    if (m_leaf.kind != PaneKind::terminal || !m_mounts.crewMemberName)
        return std::nullopt;
    return m_mounts.crewMemberName(m_leaf.id);
}

PaneHeaderPlan::Inputs PaneCardModel::planInputs() const {
    using Cloud = PaneHeaderPlan::Inputs::CloudPresence;
    const bool terminal = m_leaf.kind == PaneKind::terminal;
    const std::optional<std::string> member = crewMemberName();
    PaneHeaderPlan::Inputs inputs;
    inputs.isTerminal = terminal;
    if (member)
        inputs.callsign = member;
    else if (CLIAgentSessionTracker* tracker = activeTracker(); tracker && tracker->paneName())
        inputs.callsign = tracker->paneName()->toStdString();
    inputs.cloud = terminal && m_mounts.cloudPresence ? m_mounts.cloudPresence(m_leaf.id) : Cloud::absent;
    inputs.showsCheckpoints = m_app.settings().agentCheckpointsEnabled;
    inputs.showsRecycle = isRecycleNudging();
    const std::optional<WorkspaceTab::PaneTab> shown = m_tab.activePaneTab();
    inputs.canMaximize = isMaximized() || (shown && shown->paneTree.leafIds().size() > 1);
    if (agentAccount())
        inputs.accountLabel = m_app.paneAgentAccountLabel(m_leaf.id);
    inputs.showsCrew = member.has_value();
    inputs.showsCrewMail = member && m_mounts.hasWaitingCrewMail && m_mounts.hasWaitingCrewMail(m_leaf.id);
    return inputs;
}

PaneHeaderPlan PaneCardModel::plan(double width) const {
    return PaneHeaderPlan::resolve(width, PaneHeaderPlan::candidates(planInputs()));
}

PaneStatusGroup PaneCardModel::statusGroup(const PaneHeaderPlan& plan) const {
    PaneStatusGroup group;
    const std::optional<std::string> member = crewMemberName();
    const auto shows = [&](PaneHeaderControl control) { return plan.visible.contains(control); };
    if (CLIAgentSessionTracker* tracker = activeTracker()) {
        const CLIAgent agent = *tracker->agent();
        const Theme& theme = m_app.theme();
        group.form = PaneStatusGroup::Form::agent;
        group.dot = tracker->status().isBlocked() ? theme.ansiNormal[3] : agent.brandColor();
        const std::optional<QString> name =
            member ? std::optional<QString>(QString::fromStdString(*member)) : tracker->paneName();
        if (shows(PaneHeaderControl::callsign) && name && !name->isEmpty()) {
            group.callsign = name;
            group.callsignColor = agent.chartColor(theme);
            group.callsignTooltip =
                QString::fromUtf8(agent.displayName()) + QStringLiteral(" — pane callsign");
        }
        group.showsCrewBadge = member && shows(PaneHeaderControl::crew);
        group.showsCrewMail = member && shows(PaneHeaderControl::crewMail);
        group.showsAccount = shows(PaneHeaderControl::account) && agentAccount();
        group.accountCompact = plan.compact.contains(PaneHeaderControl::account);
        return group;
    }
    if (!member)
        return group;
    group.form = PaneStatusGroup::Form::dormantCrew;
    if (shows(PaneHeaderControl::callsign) && !member->empty()) {
        group.callsign = QString::fromStdString(*member);
        group.callsignColor = m_app.theme().foreground.withOpacity(0.35);
        group.callsignTooltip = *group.callsign + QStringLiteral(" — no agent running in this pane");
    }
    group.showsCrewBadge = shows(PaneHeaderControl::crew);
    group.showsCrewMail = shows(PaneHeaderControl::crewMail);
    return group;
}

QString PaneCardModel::title() const {
    const std::optional<std::string> title = m_app.paneDisplayTitle(m_leaf.id, m_tab);
    return title && !title->empty() ? QString::fromStdString(*title) : QStringLiteral("Terminal");
}

QString PaneCardModel::renameSeed() const {
    if (const std::optional<PaneLeaf> stored = m_tab.paneTree().leaf(m_leaf.id);
        stored && stored->customTitle)
        return QString::fromStdString(*stored->customTitle);
    const std::optional<std::string> title = m_app.paneDisplayTitle(m_leaf.id, m_tab);
    return title ? QString::fromStdString(*title) : QString();
}

const void* PaneCardModel::paneModel(const AppModel& app, PaneKind kind, const Uuid& pane) {
    switch (kind) {
    case PaneKind::terminal:
        return app.terminalSessions().find(pane);
    case PaneKind::browser:
        return app.browserModels().find(pane);
    case PaneKind::gitReview:
        return app.gitReviewModels().find(pane);
    case PaneKind::fileViewer:
        return app.fileViewerModels().find(pane);
    case PaneKind::pullRequest: // the model keeps no pull request panes yet
    case PaneKind::automations:
    case PaneKind::swarm:
    case PaneKind::race:
    case PaneKind::claudeChat:
        return nullptr;
    }
    return nullptr;
}

PaneContentChoice PaneCardModel::chooseContent(PaneKind kind, const void* model, bool viewMounted) {
    const auto perPane = [&](const char* notice) {
        if (model && viewMounted)
            return PaneContentChoice{PaneContentChoice::Form::view, {}, model};
        return PaneContentChoice{PaneContentChoice::Form::notice, QString::fromUtf8(notice), nullptr};
    };
    switch (kind) {
    case PaneKind::terminal:
        return perPane("Session unavailable");
    case PaneKind::browser:
        return perPane("Browser unavailable");
    case PaneKind::gitReview:
        return perPane("Repository unavailable");
    case PaneKind::pullRequest:
        return perPane("Pull request unavailable");
    case PaneKind::fileViewer:
        return perPane("File unavailable");
    case PaneKind::automations:
    case PaneKind::swarm:
    case PaneKind::race:
    case PaneKind::claudeChat:
        break;
    }
    return {viewMounted ? PaneContentChoice::Form::view : PaneContentChoice::Form::placeholder, {}, nullptr};
}

PaneContentChoice PaneCardModel::content() const {
    return chooseContent(m_leaf.kind, paneModel(m_app, m_leaf.kind, m_leaf.id),
                         m_mounts.contentViews.contains(m_leaf.kind));
}

} // namespace kelvra
