#include "SettingsViews/PulseModifier.h"

#include <QEasingCurve>

namespace kelvra {

PulseModifier::PulseModifier(QObject* parent) : QObject(parent) {
    // One loop is there and back; each half eases in and out on its own.
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(2 * halfPeriodMs);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const double half = t < 0.5 ? t * 2 : (1 - t) * 2;
        m_amount = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half);
        emit changed();
    });
}

void PulseModifier::start() {
    m_amount = 0;
    m_animation.stop();
    m_animation.start();
}

void PulseModifier::stop() {
    m_animation.stop();
    m_amount = 0;
    emit changed();
}

} // namespace kelvra

#include "moc_PulseModifier.cpp"
