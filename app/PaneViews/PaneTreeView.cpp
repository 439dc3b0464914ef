#include "PaneViews/PaneTreeView.h"

#include <map>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/CardTransition.h"
#include "PaneViews/PaneCardHost.h"
#include "PaneViews/PaneDragOverlay.h"
#include "PaneViews/PaneNodeView.h"
#include "PaneViews/RetireView.h"
#include "Panes/PaneDragController.h"

namespace kelvra {

PaneTreeView::PaneTreeView(AppModel& app, std::shared_ptr<WorkspaceTab> tab, PaneCardFactory cardFactory,
                           QWidget* parent)
    : QWidget(parent), m_tab(std::move(tab)),
      m_context{app, *m_tab, nullptr, std::move(cardFactory), [this](const std::function<void()>& change) {
                    const bool outer = !m_animateChanges;
                    m_animateChanges = true;
                    change();
                    if (outer)
                        m_animateChanges = false;
                }} {
    connect(m_tab.get(), &WorkspaceTab::paneTabsChanged, this, &PaneTreeView::refresh);
    connect(m_tab.get(), &WorkspaceTab::activePaneTabIndexChanged, this, &PaneTreeView::refresh);
    connect(&app, &AppModel::themeChanged, this, &PaneTreeView::refresh);
    refresh();
}

PaneTreeView::~PaneTreeView() {
    // The cards go first: a card being dragged resets the controller when it goes away.
    m_context.dragController->reset();
    delete m_root;
    delete m_maximized;
    delete m_overlay;
    delete m_context.dragController;
}

PaneNode PaneTreeView::shownTree() {
    if (m_tab->activePaneTab())
        return m_tab->paneTree();
    if (!m_loneTree)
        m_loneTree = m_tab->paneTree();
    return *m_loneTree;
}

void PaneTreeView::refresh() {
    m_transitions.erase(std::remove(m_transitions.begin(), m_transitions.end(), nullptr),
                        m_transitions.end());
    const std::optional<WorkspaceTab::PaneTab> paneTab = m_tab->activePaneTab();
    const Uuid identity = paneTab ? paneTab->id : m_tab->id();
    // Another pane tab is shown without animation: it is not a change of this one.
    const bool anotherPaneTab = identity != m_identity;
    if (anotherPaneTab)
        startPaneTab(identity);

    const PaneNode tree = shownTree();
    const std::vector<Uuid> ids = tree.leafIds();
    std::set<Uuid> leafIds(ids.begin(), ids.end());
    const std::optional<Uuid> maximizedId = paneTab ? paneTab->maximizedPaneID : std::nullopt;
    const bool structural =
        !anotherPaneTab && (m_animateChanges || leafIds != m_leafIds || maximizedId != m_maximizedId);
    m_leafIds = std::move(leafIds);
    m_maximizedId = maximizedId;

    // Pictures and places of the cards as they are, for those that leave or move.
    std::map<PaneCardHost*, std::pair<QPixmap, QRect>> before;
    if (structural) {
        for (PaneCardHost* host : shownHosts())
            before[host] = {CardTransition::pictureOf(host),
                            QRect(host->mapTo(this, QPoint(0, 0)), host->size())};
    }

    // A maximized id that names no leaf of the tree is ignored: the whole tree shows.
    const std::optional<PaneLeaf> maximized = maximizedId ? tree.leaf(*maximizedId) : std::nullopt;
    if (maximized) {
        retireView(m_root);
        if (m_maximized) {
            m_maximized->setLeaf(*maximized);
        } else {
            m_maximized = new PaneCardHost(m_context, *maximized, this);
            m_maximized->show();
        }
    } else {
        retireView(m_maximized);
        if (m_root) {
            m_root->setNode(tree);
        } else {
            m_root = new PaneNodeView(m_context, tree, this);
            m_root->show();
        }
    }
    layoutContent();
    if (structural)
        animateReflow(before);
    m_overlay->setTheme(m_context.app.theme());
    m_overlay->raise();
}

void PaneTreeView::animateReflow(const std::map<PaneCardHost*, std::pair<QPixmap, QRect>>& before) {
    const std::vector<PaneCardHost*> after = shownHosts();
    const auto replace = [this](PaneCardHost* host, CardTransition* transition) {
        // A card still on its way from an earlier change starts again from where it was.
        for (QPointer<CardTransition>& running : m_transitions) {
            if (running && running->card() == host) {
                CardTransition* stale = running.data();
                retireView(stale);
            }
        }
        m_transitions.emplace_back(transition);
    };
    for (const auto& [host, picture] : before) {
        if (std::find(after.begin(), after.end(), host) == after.end()) {
            m_transitions.emplace_back(new CardTransition(CardTransition::Direction::leaving, picture.first,
                                                          picture.second, nullptr, this));
        } else if (QRect(host->mapTo(this, QPoint(0, 0)), host->size()) != picture.second) {
            replace(host, new CardTransition(picture.first, picture.second, host, this));
        }
    }
    for (PaneCardHost* host : after) {
        if (!before.contains(host))
            replace(host,
                    new CardTransition(CardTransition::Direction::entering, CardTransition::pictureOf(host),
                                       QRect(host->mapTo(this, QPoint(0, 0)), host->size()), host, this));
    }
}

void PaneTreeView::startPaneTab(const Uuid& identity) {
    for (const QPointer<CardTransition>& transition : m_transitions) {
        CardTransition* picture = transition.data();
        retireView(picture);
    }
    m_transitions.clear();
    retireView(m_root);
    retireView(m_maximized);
    m_identity = identity;
    m_loneTree.reset();
    if (PaneDragController* old = m_context.dragController) {
        // A drag under way in the pane tab left behind ends here and leaves nothing on screen.
        old->reset();
        old->deleteLater();
    }
    m_context.dragController = new PaneDragController(this);
    m_context.dragController->setGridSize({double(width()), double(height())});
    delete m_overlay;
    m_overlay = new PaneDragOverlay(*m_context.dragController, m_context.app.theme(), this);
}

void PaneTreeView::layoutContent() {
    if (m_root)
        m_root->setGeometry(rect());
    if (m_maximized)
        m_maximized->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

void PaneTreeView::resizeEvent(QResizeEvent*) {
    m_context.dragController->setGridSize({double(width()), double(height())});
    layoutContent();
}

void PaneTreeView::hideEvent(QHideEvent*) {
    m_context.dragController->reset();
}

std::vector<PaneCardHost*> PaneTreeView::shownHosts() const {
    std::vector<PaneCardHost*> hosts;
    for (PaneCardHost* host : findChildren<PaneCardHost*>()) {
        // A card that a picture stands in for is hidden, yet shown.
        const bool stoodInFor =
            std::any_of(m_transitions.begin(), m_transitions.end(),
                        [&](const auto& transition) { return transition && transition->card() == host; });
        if (host->isVisibleTo(this) || stoodInFor)
            hosts.push_back(host);
    }
    return hosts;
}

PaneCardHost* PaneTreeView::cardHost(const Uuid& leafId) const {
    for (PaneCardHost* host : shownHosts()) {
        if (host->leaf().id == leafId)
            return host;
    }
    return nullptr;
}

bool PaneTreeView::isAnimatingStructure() const {
    return std::any_of(
        m_transitions.begin(), m_transitions.end(),
        [](const QPointer<CardTransition>& transition) { return transition && transition->isVisible(); });
}

} // namespace kelvra

#include "moc_PaneTreeView.cpp"
