#include "DesignSystem/ButtonBody.h"

#include <QEnterEvent>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DS.h"

namespace kelvra {

ButtonBody::ButtonBody(bool gateHoverOnEnabled, QWidget* parent)
    : QAbstractButton(parent), m_gateHoverOnEnabled(gateHoverOnEnabled), m_hover(DS::hover(), 0, this),
      m_press(DS::press(), 0, this) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_press, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] { m_press.setTarget(1); });
    connect(this, &QAbstractButton::released, this, [this] { m_press.setTarget(0); });
}

ButtonBody::~ButtonBody() = default;

void ButtonBody::setSymbol(const QString& symbolName) {
    m_symbol = symbolName;
    updateGeometry();
    update();
}

ButtonState ButtonBody::state() const {
    return {m_hover.value(), m_press.value(), 0, isEnabled()};
}

QRectF ButtonBody::frameRect() const {
    const QSizeF size = frameSize();
    const QRectF area = QRectF(rect());
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void ButtonBody::finishAnimations() {
    m_hover.snapTo(m_hover.target());
    m_press.snapTo(m_press.target());
}

QSize ButtonBody::sizeHint() const {
    const QSizeF size = frameSize();
    return {static_cast<int>(std::ceil(size.width())) + 2 * bleed(),
            static_cast<int>(std::ceil(size.height())) + 2 * bleed()};
}

void ButtonBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintButton(painter, frameRect());
}

void ButtonBody::enterEvent(QEnterEvent* event) {
    m_pointerInside = frameRect().contains(event->position());
    updateHover();
    QAbstractButton::enterEvent(event);
}

void ButtonBody::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = frameRect().contains(event->position());
    if (inside != m_pointerInside) {
        m_pointerInside = inside;
        updateHover();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void ButtonBody::leaveEvent(QEvent* event) {
    m_pointerInside = false;
    updateHover();
    QAbstractButton::leaveEvent(event);
}

void ButtonBody::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        updateHover();
    QAbstractButton::changeEvent(event);
}

bool ButtonBody::hitButton(const QPoint& pos) const {
    return frameRect().contains(pos);
}

void ButtonBody::updateHover() {
    m_hovering = m_pointerInside && (!m_gateHoverOnEnabled || isEnabled());
    m_hover.setTarget(m_hovering ? 1 : 0);
}

} // namespace kelvra

#include "moc_ButtonBody.cpp"
