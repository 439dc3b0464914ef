#include "App/WorkspacePaneArea.h"

#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "Crew/CrewModel.h"
#include "CrewViews/CrewBadgeButton.h"
#include "CrewViews/CrewHeaderControls.h"
#include "CrewViews/CrewMailButton.h"
#include "Memory/MemoryModel.h"
#include "PaneActionsViews/PaneOptionsButton.h"
#include "PaneViews/PaneContainerView.h"
#include "PaneViews/PaneTreeView.h"
#include "RecycleViews/RecycleContextChip.h"
#include "TerminalViews/TerminalPaneView.h"

namespace kelvra {

WorkspacePaneArea::WorkspacePaneArea(AppModel& app, std::shared_ptr<WorkspaceTab> tab, QWidget* parent)
    : QWidget(parent), m_tab(std::move(tab)), m_tree(new PaneTreeView(app, m_tab, cardFactory(app), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
}

Uuid WorkspacePaneArea::identity(const WorkspaceTab& tab) {
    const auto paneTab = tab.activePaneTab();
    return paneTab ? paneTab->id : tab.id();
}

// The views other features lend to every pane card are mounted here; a terminal card carries
// the pane view of its session: the blocks with their input bar, or the live grid.
PaneCardFactory WorkspacePaneArea::cardFactory(AppModel& app) {
    auto mounts = std::make_shared<PaneCardMounts>();
    mounts->contentViews[PaneKind::terminal] = [](const PaneContentRequest& request) -> PaneContentView {
        TerminalSession* session = request.app.terminalSessions().find(request.paneID);
        if (!session)
            return {};
        auto* view = new TerminalPaneView(request.app, *session, request.paneID, request.isPaneFocused,
                                          request.parent);
        return {view, [view](bool focused) { view->setPaneFocused(focused); }};
    };
    mounts->crewMemberName = [&app](const Uuid& pane) -> std::optional<std::string> {
        if (const auto member = CrewHeaderControls::badgeMember(app, pane))
            return member->name;
        return std::nullopt;
    };
    mounts->hasWaitingCrewMail = [&app](const Uuid& pane) { return CrewHeaderControls::showsMail(app, pane); };
    mounts->observe = [&app](QObject* card, std::function<void()> refresh) {
        CrewModel& crew = app.crew();
        return std::vector{QObject::connect(&crew, &CrewModel::membersChanged, card, refresh),
                           QObject::connect(&crew, &CrewModel::changed, card, refresh),
                           QObject::connect(&crew, &CrewModel::mailChanged, card, refresh),
                           QObject::connect(&app.memory(), &MemoryModel::contextEstimatesChanged, card, refresh)};
    };
    mounts->contextEstimateTokens = [&app](const Uuid& pane) -> std::optional<std::int64_t> {
        const auto& estimates = app.memory().contextEstimates();
        const auto found = estimates.find(pane);
        return found == estimates.end() ? std::nullopt : std::optional(found->second.tokens);
    };
    mounts->recycleChip = [&app](const Uuid& pane, std::int64_t thresholdTokens, QWidget* parent) {
        return new RecycleContextChip(app.memory(), pane, thresholdTokens, app.theme(), parent);
    };
    // The crew controls follow their member (a new role, a worktree) between the header's redraws.
    mounts->crewBadge = [&app](const Uuid& pane, bool isDormant, QWidget* parent) -> QWidget* {
        const auto member = CrewHeaderControls::badgeMember(app, pane);
        if (!member)
            return nullptr;
        auto* badge = new CrewBadgeButton(app, *member, isDormant, parent);
        QObject::connect(&app.crew(), &CrewModel::membersChanged, badge, [&app, badge, pane, isDormant] {
            if (const auto current = CrewHeaderControls::badgeMember(app, pane))
                badge->setMember(*current, isDormant);
        });
        return badge;
    };
    mounts->crewMailButton = [&app](const Uuid& pane, QWidget* parent) -> QWidget* {
        const auto member = CrewHeaderControls::badgeMember(app, pane);
        if (!member)
            return nullptr;
        auto* button = new CrewMailButton(app, *member, parent);
        QObject::connect(&app.crew(), &CrewModel::membersChanged, button, [&app, button, pane] {
            if (const auto current = CrewHeaderControls::badgeMember(app, pane))
                button->setMember(*current);
        });
        return button;
    };
    mounts->optionsButton = [&app](const Uuid& pane, std::function<void()> startRename, QWidget* parent) {
        auto* button = new PaneOptionsButton(app, pane, parent);
        button->setStartRename(std::move(startRename));
        return button;
    };
    return PaneContainerView::factory(app, std::move(mounts));
}

} // namespace kelvra
