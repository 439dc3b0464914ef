#include "PaneViews/PaneCardHost.h"

#include "PaneOverlays/PaneArrivalGlow.h"
#include "PaneOverlays/PaneArrivalGlowLayer.h"
#include "PaneViews/BeamAnchor.h"
#include "PaneViews/PaneClickRouter.h"

namespace kelvra {

PaneCardHost::PaneCardHost(const PaneViewContext& context, PaneLeaf leaf, QWidget* parent)
    : QWidget(parent), m_context(context), m_leaf(std::move(leaf)) {
    makeCard();
}

void PaneCardHost::setLeaf(const PaneLeaf& leaf) {
    const bool sameCard = leaf.id == m_leaf.id && leaf.kind == m_leaf.kind;
    m_leaf = leaf;
    if (sameCard)
        return;
    delete m_card;
    m_card = nullptr;
    makeCard();
}

void PaneCardHost::makeCard() {
    const QRect inner = rect().adjusted(cardInset, cardInset, -cardInset, -cardInset);
    if (m_context.cardFactory && m_context.dragController)
        m_card = m_context.cardFactory({m_context.tab, m_leaf, double(std::max(0, inner.width())),
                                        *m_context.dragController, m_context.withStructuralAnimation});
    if (!m_card)
        m_card = new QWidget;
    m_card->setParent(this);
    m_card->setGeometry(inner);
    // A pane that just arrived glows over its card; the glow goes with the card.
    new PaneArrivalGlowLayer(m_context.app, m_leaf.id, m_card);
    publishBeamAnchor(m_card, BeamAnchor::pane(m_leaf.id));
    m_card->show();
}

void PaneCardHost::resizeEvent(QResizeEvent*) {
    m_card->setGeometry(rect().adjusted(cardInset, cardInset, -cardInset, -cardInset));
}

void PaneCardHost::showEvent(QShowEvent*) {
    PaneClickRouter::shared().install();
}

} // namespace kelvra

#include "moc_PaneCardHost.cpp"
