#include "DesignSystem/SpringValue.h"

namespace kelvra {

SpringValue::SpringValue(Spring spring, double initial, QObject* parent)
    : QObject(parent), m_spring(spring), m_value(initial), m_target(initial) {
    m_animation.setEasingCurve(m_spring.easingCurve());
    m_animation.setDuration(m_spring.durationMs());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // A stopped animation reports the value at its old time when its ends are set: after a
        // finished move that is the new target, a jump there before the move starts.
        if (m_animation.state() != QAbstractAnimation::Running)
            return;
        m_value = value.toDouble();
        emit changed();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Rounding in the last step must not leave the value a hair off its target.
        if (m_value != m_target) {
            m_value = m_target;
            emit changed();
        }
        emit settled();
    });
}

void SpringValue::setTarget(double target) {
    setTarget(target, m_spring);
}

void SpringValue::setTarget(double target, const Spring& spring) {
    if (target == m_target)
        return;
    m_target = target;
    m_animation.stop();
    m_animation.setEasingCurve(spring.easingCurve());
    m_animation.setDuration(spring.durationMs());
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.start();
}

void SpringValue::snapTo(double value) {
    m_animation.stop();
    m_target = value;
    if (value != m_value) {
        m_value = value;
        emit changed();
    }
    emit settled();
}

} // namespace kelvra

#include "moc_SpringValue.cpp"
