#include "SidebarViews/AwaitingDot.h"

#include <QEasingCurve>
#include <QPainter>

#include "SidebarViews/SidebarInk.h"

namespace kelvra {

AwaitingDot::AwaitingDot(Theme theme, QWidget* parent) : QWidget(parent), m_theme(std::move(theme)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(cycleMs);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void AwaitingDot::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

double AwaitingDot::opacityAt(double progress) {
    static const QEasingCurve inOut(QEasingCurve::InOutQuad);
    const double third = 1.0 / 3.0;
    if (progress < third)
        return 1.0 - 0.6 * inOut.valueForProgress(progress / third);
    if (progress < 2 * third)
        return 0.4 + 0.6 * inOut.valueForProgress((progress - third) / third);
    return 1.0;
}

void AwaitingDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_animation.start();
}

void AwaitingDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_animation.stop();
}

void AwaitingDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sidebarInk(m_theme, opacity()));
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
}

} // namespace kelvra
