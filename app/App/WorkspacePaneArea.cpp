#include "App/WorkspacePaneArea.h"

#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "Blocks/AltScreenView.h"
#include "PaneViews/PaneTreeView.h"
#include "PaneViews/PlainPaneCard.h"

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

// Until the terminal pane view with its command blocks and composer joins, a terminal card
// carries the live grid of its session, which is enough to work in a shell or an agent.
PaneCardFactory WorkspacePaneArea::cardFactory(AppModel& app) {
    return [&app, plain = PlainPaneCard::factory(app)](const PaneCardRequest& request) -> QWidget* {
        QWidget* card = plain(request);
        auto* plainCard = qobject_cast<PlainPaneCard*>(card);
        TerminalSession* session = app.terminalSessions().find(request.leaf.id);
        if (!plainCard || !session || request.leaf.kind != PaneKind::terminal)
            return card;
        auto* grid = new AltScreenView(*session, app.theme(), app.settings().fontSize, AltScreenView::Callbacks{},
                                       Scheduler::eventLoop(), plainCard->content());
        auto* layout = new QVBoxLayout(plainCard->content());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        QObject::connect(&app, &AppModel::themeChanged, grid, [&app, grid] { grid->setTheme(app.theme()); });
        return card;
    };
}

} // namespace kelvra
