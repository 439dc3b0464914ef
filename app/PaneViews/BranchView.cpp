#include "PaneViews/BranchView.h"

#include <QGuiApplication>

#include <cmath>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/PaneDividerHandle.h"
#include "PaneViews/PaneNodeView.h"
#include "PaneViews/RetireView.h"
#include "Panes/PaneDragController.h"

namespace kelvra {

namespace {

bool controlHeld() {
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// Widget edges from point positions: each edge rounded once, so neighbours never overlap or part.
QRect pixelRect(const PaneRect& rect) {
    const int left = int(std::lround(rect.minX()));
    const int top = int(std::lround(rect.minY()));
    return QRect(left, top, int(std::lround(rect.maxX())) - left, int(std::lround(rect.maxY())) - top);
}

} // namespace

BranchView::BranchView(const PaneViewContext& context, PaneBranch branch, QWidget* parent)
    : QWidget(parent), m_context(context), m_branch(std::move(branch)) {
    syncChildren();
    syncDividers();
    layoutChildren();
}

void BranchView::setBranch(PaneBranch branch) {
    m_branch = std::move(branch);
    syncChildren();
    syncDividers();
    layoutChildren();
}

std::vector<PaneNodeView*> BranchView::childViews() const {
    return m_children;
}

void BranchView::syncChildren() {
    std::vector<PaneNodeView*> kept;
    kept.reserve(m_branch.children.size());
    for (const PaneBranch::Child& child : m_branch.children) {
        const auto found = std::find_if(m_children.begin(), m_children.end(), [&](PaneNodeView* view) {
            return view && view->nodeId() == child.node.id();
        });
        if (found != m_children.end()) {
            (*found)->setNode(child.node);
            kept.push_back(*found);
            *found = nullptr;
            continue;
        }
        auto* view = new PaneNodeView(m_context, child.node, this);
        view->show();
        kept.push_back(view);
    }
    for (PaneNodeView*& gone : m_children)
        retireView(gone);
    m_children = std::move(kept);
}

void BranchView::syncDividers() {
    const bool horizontal = m_branch.axis == SplitAxis::horizontal;
    const std::size_t wanted = m_branch.children.empty() ? 0 : m_branch.children.size() - 1;
    while (m_dividers.size() > wanted) {
        retireView(m_dividers.back());
        m_dividers.pop_back();
    }
    for (std::size_t i = 0; i < m_dividers.size(); ++i) {
        if (m_dividers[i]->isHorizontal() != horizontal)
            retireView(m_dividers[i]);
    }
    m_dividers.resize(wanted, nullptr);
    // A divider's callbacks are bound to its place once; a drag keeps calling them while the
    // tree it assigns updates this branch.
    for (std::size_t i = 0; i < wanted; ++i) {
        if (m_dividers[i]) {
            m_dividers[i]->setTheme(m_context.app.theme());
            continue;
        }
        const int index = int(i);
        PaneDividerHandle::Callbacks callbacks{
            [this, index](double delta) { dividerChanged(index, delta); },
            [this] { dividerEnded(); },
            {},
            [this, index] { return dividerHoverRelayout(index); },
        };
        m_dividers[i] =
            new PaneDividerHandle(horizontal, m_context.app.theme(), true, std::move(callbacks), this);
        m_dividers[i]->show();
    }
}

double BranchView::availableLength() const {
    return m_branch.availableLength(m_branch.axis == SplitAxis::horizontal ? width() : height());
}

void BranchView::layoutChildren() {
    const bool horizontal = m_branch.axis == SplitAxis::horizontal;
    const std::vector<PaneRect> rects = m_branch.childRects({0, 0, double(width()), double(height())});
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->setGeometry(pixelRect(rects[i]));
    const double overhang = (PaneDividerHandle::gripThickness - PaneDividerHandle::lineThickness) / 2;
    for (std::size_t i = 0; i < m_dividers.size(); ++i) {
        // The grip is centred on the divider's gap and overhangs the neighbouring cards' insets.
        const double gapStart = horizontal ? rects[i].maxX() : rects[i].maxY();
        const double gripStart = gapStart - overhang;
        const PaneRect grip = horizontal
                                  ? PaneRect{gripStart, 0, PaneDividerHandle::gripThickness, double(height())}
                                  : PaneRect{0, gripStart, double(width()), PaneDividerHandle::gripThickness};
        m_dividers[i]->setGeometry(pixelRect(grip));
        m_dividers[i]->raise();
    }
}

void BranchView::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void BranchView::dividerChanged(int index, double delta) {
    WorkspaceTab& tab = m_context.tab;
    if (!m_dragStartTree) {
        m_dragStartTree = tab.paneTree();
        m_dragOutdated = false;
        if (m_context.dragController)
            m_context.dragController->setResizingDivider(true);
    }
    // A pane opened, closed or moved meanwhile: putting the start tree back would drop or revive
    // panes, so the drag stops changing the tree until it ends.
    if (m_dragOutdated || tab.paneTree().layoutSignature() != m_dragStartTree->layoutSignature()) {
        m_dragOutdated = true;
        return;
    }
    const double total = availableLength();
    tab.setPaneTree(controlHeld() ? m_dragStartTree->resizingAligned(m_branch.id, index, delta, total)
                                  : m_dragStartTree->resizing(m_branch.id, index, delta, total));
}

void BranchView::dividerEnded() {
    m_dragStartTree.reset();
    m_dragOutdated = false;
    if (m_context.dragController)
        m_context.dragController->setResizingDivider(false);
    m_context.app.persistSessionSoon();
}

bool BranchView::dividerHoverRelayout(int index) {
    const PaneDragController* controller = m_context.dragController;
    if ((controller && (controller->drag() || controller->isResizingDivider())) || controlHeld())
        return false;
    std::optional<PaneNode> relaid = m_context.tab.paneTree().localizingDivider(m_branch.id, index);
    if (!relaid)
        return false;
    m_context.tab.setPaneTree(std::move(*relaid));
    m_context.app.persistSessionSoon();
    return true;
}

} // namespace kelvra

#include "moc_BranchView.cpp"
