#include "DesignSystem/HoverRaise.h"

#include <QEvent>

#include "DesignSystem/DS.h"

namespace kelvra {

HoverRaise::HoverRaise(QWidget* card, double scale, bool enabled)
    : QObject(card), m_card(card), m_scale(scale), m_enabled(enabled), m_value(DS::hover(), 1, this) {
    card->installEventFilter(this);
    connect(&m_value, &SpringValue::changed, card, qOverload<>(&QWidget::update));
}

void HoverRaise::setEnabled(bool enabled) {
    m_enabled = enabled;
    updateHover();
}

bool HoverRaise::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card) {
        if (event->type() == QEvent::Enter) {
            m_pointerInside = true;
            updateHover();
        } else if (event->type() == QEvent::Leave) {
            m_pointerInside = false;
            updateHover();
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoverRaise::updateHover() {
    m_hovering = m_pointerInside && m_enabled;
    m_value.setTarget(m_hovering ? m_scale : 1.0);
}

} // namespace kelvra

#include "moc_HoverRaise.cpp"
