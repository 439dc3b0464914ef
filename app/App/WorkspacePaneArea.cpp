#include "App/WorkspacePaneArea.h"

#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "PaneViews/PaneContainerView.h"
#include "PaneViews/PaneTreeView.h"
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
    return PaneContainerView::factory(app, std::move(mounts));
}

} // namespace kelvra
