#include "DesignSystem/Presence.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "DesignSystem/DS.h"

namespace kelvra {

// Draws the widget's picture faded, scaled about its centre and shifted, as its Presence says.
// Present only while the widget moves. A presence may be replaced while its effect is still on
// the widget (a bar leaving before it finished entering): until the new one installs its own
// effect, the widget paints as itself.
class PresenceEffect final : public QGraphicsEffect {
public:
    PresenceEffect(Presence& presence, QObject* parent) : QGraphicsEffect(parent), m_presence(&presence) {}

protected:
    QRectF boundingRectFor(const QRectF& rect) const override {
        if (!m_presence)
            return rect;
        // Room for a spring's overshoot past full size; a slide stays inside the widget.
        const double grow = std::max(0.0, m_presence->scale() - 1.0);
        return rect.adjusted(-rect.width() * grow, -rect.height() * grow, rect.width() * grow,
                             rect.height() * grow);
    }

    void draw(QPainter* painter) override {
        if (!m_presence) {
            drawSource(painter);
            return;
        }
        const double opacity = m_presence->opacity();
        if (opacity <= 0)
            return;
        QPoint origin;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const QPointF centre = bounds.center();
        const double scale = m_presence->scale();
        const QPointF offset = m_presence->offset();
        painter->save();
        // A sliding widget emerges from its own edge instead of passing over its neighbours.
        if (!offset.isNull())
            painter->setClipRect(bounds, Qt::IntersectClip);
        painter->setOpacity(painter->opacity() * opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre + offset);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->drawPixmap(origin, picture);
        painter->restore();
    }

private:
    QPointer<Presence> m_presence;
};

Presence::Presence(QWidget* widget, double fromScale, double slide)
    : QObject(widget), m_widget(widget), m_fromScale(fromScale), m_slide(slide),
      m_amount(DS::hover(), widget->isVisibleTo(widget->parentWidget()) ? 1 : 0, this) {
    setObjectName(QStringLiteral("presence"));
    connect(&m_amount, &SpringValue::changed, this, &Presence::apply);
    connect(&m_amount, &SpringValue::settled, this, &Presence::settle);
}

Presence* Presence::of(const QWidget* widget) {
    return widget ? widget->findChild<Presence*>(QStringLiteral("presence"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

double Presence::opacity() const {
    return std::clamp(amount(), 0.0, 1.0);
}

double Presence::scale() const {
    return m_fromScale + (1.0 - m_fromScale) * amount();
}

QPointF Presence::offset() const {
    if (!m_widget || m_slide == 0)
        return {};
    const double x = m_slide * m_widget->width() * (1.0 - amount());
    return {m_widget->layoutDirection() == Qt::RightToLeft ? -x : x, 0};
}

void Presence::setShown(bool shown, const Spring& spring) {
    if (!m_widget)
        return;
    QWidget* parent = m_widget->parentWidget();
    if (!parent || !parent->isVisible()) {
        setShownNow(shown);
        return;
    }
    const double target = shown ? 1 : 0;
    if (shown) {
        m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // A hidden widget enters from nothing rather than from where it stopped.
        if (!m_widget->isVisibleTo(parent))
            m_amount.snapTo(0);
        m_widget->show();
    } else {
        if (!m_widget->isVisibleTo(parent)) {
            m_amount.snapTo(0);
            return;
        }
        m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (m_amount.value() == target && !m_amount.isMoving()) {
        m_amount.snapTo(target);
        return;
    }
    m_amount.setTarget(target, spring);
}

void Presence::setShownNow(bool shown) {
    m_amount.snapTo(shown ? 1 : 0);
}

void Presence::apply() {
    if (!m_widget)
        return;
    if (!m_effect && m_amount.isMoving()) {
        m_effect = new PresenceEffect(*this, m_widget);
        m_widget->setGraphicsEffect(m_effect);
    }
    if (m_effect)
        m_effect->update();
}

void Presence::settle() {
    if (!m_widget)
        return;
    const bool shown = isShown();
    if (m_effect) {
        // Deletes the effect: at rest the widget paints as itself.
        m_widget->setGraphicsEffect(nullptr);
    }
    m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_widget->setVisible(shown);
}

} // namespace kelvra

#include "moc_Presence.cpp"
