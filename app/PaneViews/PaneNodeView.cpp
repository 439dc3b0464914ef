#include "PaneViews/PaneNodeView.h"

#include "PaneViews/BranchView.h"
#include "PaneViews/PaneCardHost.h"
#include "PaneViews/RetireView.h"

namespace kelvra {

PaneNodeView::PaneNodeView(const PaneViewContext& context, const PaneNode& node, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setNode(node);
}

void PaneNodeView::setNode(const PaneNode& node) {
    m_nodeId = node.id();
    if (const PaneLeaf* leaf = node.asLeaf()) {
        if (m_cardHost) {
            m_cardHost->setLeaf(*leaf);
            return;
        }
        dropContent();
        m_cardHost = new PaneCardHost(m_context, *leaf, this);
        m_cardHost->setGeometry(rect());
        m_cardHost->show();
        return;
    }
    if (m_branchView) {
        m_branchView->setBranch(*node.asBranch());
        return;
    }
    dropContent();
    m_branchView = new BranchView(m_context, *node.asBranch(), this);
    m_branchView->setGeometry(rect());
    m_branchView->show();
}

void PaneNodeView::dropContent() {
    retireView(m_cardHost);
    retireView(m_branchView);
}

void PaneNodeView::resizeEvent(QResizeEvent*) {
    if (m_cardHost)
        m_cardHost->setGeometry(rect());
    if (m_branchView)
        m_branchView->setGeometry(rect());
}

} // namespace kelvra

#include "moc_PaneNodeView.cpp"
