#include "PaneOverlays/PaneArrivalGlowLayer.h"

#include <QEvent>
#include <QWidget>

#include "AppModel/AppModel.h"
#include "PaneOverlays/PaneArrivalGlow.h"

namespace kelvra {

PaneArrivalGlowLayer::PaneArrivalGlowLayer(AppModel& app, Uuid pane, QWidget* card)
    : QObject(card), m_app(app), m_pane(pane), m_card(card) {
    connect(&m_app, &AppModel::paneArrivalsChanged, this, &PaneArrivalGlowLayer::refresh);
    m_card->installEventFilter(this);
    refresh();
}

PaneArrivalGlowLayer::~PaneArrivalGlowLayer() { delete m_glow; }

void PaneArrivalGlowLayer::refresh() {
    const auto& arrivals = m_app.paneArrivals();
    const auto found = arrivals.find(m_pane);
    if (found == arrivals.end()) {
        delete m_glow;
        m_shownArrival.reset();
        return;
    }
    if (m_glow && m_shownArrival == found->second.id)
        return;
    delete m_glow;
    QWidget* host = m_card->parentWidget() ? m_card->parentWidget() : m_card;
    m_glow = new PaneArrivalGlow(found->second.color, host);
    m_shownArrival = found->second.id;
    place();
    m_glow->raise();
    m_glow->setVisible(m_card->isVisible() || host == m_card);
}

void PaneArrivalGlowLayer::place() {
    if (!m_glow)
        return;
    const int bleed = PaneArrivalGlow::bleed();
    const QRect shape = m_glow->parentWidget() == m_card ? m_card->rect() : m_card->geometry();
    m_glow->setGeometry(shape.adjusted(-bleed, -bleed, bleed, bleed));
}

bool PaneArrivalGlowLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card && m_glow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Show:
            m_glow->show();
            m_glow->raise();
            break;
        case QEvent::Hide:
            if (m_glow->parentWidget() != m_card)
                m_glow->hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvra
