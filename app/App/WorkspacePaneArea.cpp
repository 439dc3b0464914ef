#include "App/WorkspacePaneArea.h"

#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "PaneViews/PaneTreeView.h"
#include "PaneViews/PlainPaneCard.h"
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

// A terminal card carries the pane view of its session: the blocks with their input bar, or the
// live grid.
PaneCardFactory WorkspacePaneArea::cardFactory(AppModel& app) {
    return [&app, plain = PlainPaneCard::factory(app)](const PaneCardRequest& request) -> QWidget* {
        QWidget* card = plain(request);
        auto* plainCard = qobject_cast<PlainPaneCard*>(card);
        TerminalSession* session = app.terminalSessions().find(request.leaf.id);
        if (!plainCard || !session || request.leaf.kind != PaneKind::terminal)
            return card;
        WorkspaceTab* tab = &request.workspace;
        const Uuid pane = request.leaf.id;
        const auto focused = [tab, pane] { return tab->focusedPaneID() == pane; };
        auto* view = new TerminalPaneView(app, *session, pane, focused(), plainCard->content());
        auto* layout = new QVBoxLayout(plainCard->content());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        QObject::connect(tab, &WorkspaceTab::paneTabsChanged, view, [view, focused] { view->setPaneFocused(focused()); });
        return card;
    };
}

} // namespace kelvra
