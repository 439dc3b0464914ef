#pragma once

#include <QObject>
#include <QVariantAnimation>

#include "DesignSystem/Spring.h"

namespace kelvra {

// One animated number of a control's presentation (hover amount, press amount, scale). Owned by
// the control that reads it; it moves toward each new target with a spring, starting from
// wherever it is, and announces every step so the owner repaints.
class SpringValue final : public QObject {
    Q_OBJECT
public:
    SpringValue(Spring spring, double initial, QObject* parent);

    double value() const { return m_value; }
    double target() const { return m_target; }
    void setTarget(double target);
    // The same, following `spring` for this move (a structural change rather than a hover).
    void setTarget(double target, const Spring& spring);
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Jumps to the value with no motion (first show, tests, reduced motion).
    void snapTo(double value);

signals:
    // The value moved.
    void changed();
    // The value came to rest on its target.
    void settled();

private:
    Spring m_spring;
    double m_value;
    double m_target;
    QVariantAnimation m_animation;
};

} // namespace kelvra
