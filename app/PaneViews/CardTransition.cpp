#include "PaneViews/CardTransition.h"

#include <QPainter>

#include <algorithm>

#include "DesignSystem/DS.h"

namespace kelvra {

CardTransition::CardTransition(Direction direction, QPixmap picture, const QRect& geometry, QWidget* card,
                               QWidget* parent)
    : QWidget(parent), m_direction(direction), m_picture(std::move(picture)), m_card(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(geometry);
    if (m_card && m_direction == Direction::entering)
        m_card->hide();
    const Spring& spring = DS::structural();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(spring.durationMs());
    m_animation.setEasingCurve(spring.easingCurve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_animation, &QVariantAnimation::finished, this, &CardTransition::finish);
    show();
    m_animation.start();
}

void CardTransition::finish() {
    if (m_card && m_direction == Direction::entering)
        m_card->show();
    hide();
    deleteLater();
}

void CardTransition::paintEvent(QPaintEvent*) {
    const double progress = m_animation.currentValue().toDouble();
    const bool entering = m_direction == Direction::entering;
    const double opacity = std::clamp(entering ? progress : 1.0 - progress, 0.0, 1.0);
    const double scale = entering ? enteringScale + (1.0 - enteringScale) * progress
                                  : 1.0 - (1.0 - leavingScale) * progress;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace kelvra
