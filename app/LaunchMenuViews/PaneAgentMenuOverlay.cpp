#include "LaunchMenuViews/PaneAgentMenuOverlay.h"

#include <QMouseEvent>

#include "AppModel/AppModel.h"
#include "LaunchMenuViews/LaunchMenuParts.h"
#include "LaunchMenuViews/PaneAgentMenuView.h"
#include "PaneViews/PaneAgentMenuAnchor.h"

namespace kelvra {

PaneAgentMenuOverlay::PaneAgentMenuOverlay(AppModel& app, QWidget* window) : QWidget(window), m_app(app) {
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(&m_app, &AppModel::paneAgentMenuPaneIDChanged, this, &PaneAgentMenuOverlay::refresh);
    hide();
}

PaneAgentMenuView* PaneAgentMenuOverlay::card() const { return m_card; }

void PaneAgentMenuOverlay::refresh() {
    const std::optional<Uuid> pane = m_app.paneAgentMenuPaneID();
    m_anchor.reset();
    if (pane) {
        const auto anchors = collectPaneAgentMenuAnchors(parentWidget());
        if (const auto found = anchors.find(*pane); found != anchors.end())
            m_anchor = found->second;
    }
    if (!m_anchor) {
        dropCard();
        hide();
        return;
    }
    if (m_card && m_cardPane != pane)
        dropCard();
    if (!m_card) {
        m_card = new PaneAgentMenuView(m_app, *pane, m_app.paneAgentMenuGridSize(), std::nullopt, m_scan, this);
        m_cardPane = pane;
        m_card->installEventFilter(this);
        show();
        raise();
        place();
        m_card->show();
        LaunchMenuParts::Transition::enter(m_card, m_below, m_below ? Qt::TopRightCorner : Qt::BottomRightCorner);
        return;
    }
    place();
}

void PaneAgentMenuOverlay::dropCard() {
    if (!m_card)
        return;
    LaunchMenuParts::Transition::leave(m_card, m_below, m_below ? Qt::TopRightCorner : Qt::BottomRightCorner);
    // The card may be closing from one of its own rows or keys; its key monitor goes with the hide.
    m_card->removeEventFilter(this);
    m_card->hide();
    m_card->deleteLater();
    m_card = nullptr;
    m_cardPane.reset();
}

void PaneAgentMenuOverlay::place() {
    if (!m_card || !m_anchor)
        return;
    const PaneAgentMenu::Placement placement = PaneAgentMenu::place(QRectF(*m_anchor), QSizeF(size()), m_menuSize);
    m_below = placement.below;
    m_card->move(placement.origin.toPoint() - m_card->panelGeometry().topLeft());
}

bool PaneAgentMenuOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (m_card)
            refresh();
    } else if (watched == m_card && event->type() == QEvent::Resize) {
        // Placed with the estimate at first; the card moves once it has been measured.
        const QSizeF measured = QSizeF(m_card->panelGeometry().size());
        if (!measured.isEmpty() && measured != m_menuSize) {
            m_menuSize = measured;
            place();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaneAgentMenuOverlay::mousePressEvent(QMouseEvent* event) {
    const bool inside = m_card && QRect(m_card->pos() + m_card->panelGeometry().topLeft(), m_card->panelGeometry().size())
                                      .contains(event->position().toPoint());
    if (!inside)
        m_app.setPaneAgentMenuPaneID(std::nullopt);
    event->accept();
}

} // namespace kelvra
