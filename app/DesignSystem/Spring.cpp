#include "DesignSystem/Spring.h"

#include <QEasingCurve>
#include <algorithm>
#include <array>
#include <utility>
#include <QHash>
#include <QMutex>
#include <cmath>
#include <numbers>

namespace kelvra {

namespace {

constexpr double settleTolerance = 0.001;

// QEasingCurve takes a bare function pointer, so the curve of a spring is looked up from a
// small table of the springs in use; the table only grows (a handful of constants per process).
struct CurveSlot {
    Spring spring;
    double seconds = 0;
};

constexpr int maxSlots = 16;
CurveSlot curveSlots[maxSlots];
int slotCount = 0;
QMutex slotMutex;

template <int Index> qreal springCurve(qreal progress) {
    if (progress >= 1.0)
        return 1.0;
    const CurveSlot& slot = curveSlots[Index];
    return slot.spring.progress(progress * slot.seconds);
}

template <int... I> constexpr auto makeCurveTable(std::integer_sequence<int, I...>) {
    return std::array<QEasingCurve::EasingFunction, sizeof...(I)>{&springCurve<I>...};
}

const auto curveFunctions = makeCurveTable(std::make_integer_sequence<int, maxSlots>{});

} // namespace

double Spring::displacement(double seconds) const {
    if (seconds <= 0)
        return 1.0;
    const double omega = 2.0 * std::numbers::pi / std::max(response, 1e-3);
    const double zeta = std::max(dampingFraction, 0.0);
    if (zeta < 1.0) {
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        return std::exp(-zeta * omega * seconds) *
               (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    if (zeta == 1.0)
        return std::exp(-omega * seconds) * (1.0 + omega * seconds);
    const double root = omega * std::sqrt(zeta * zeta - 1.0);
    const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
    // x(0) = 1, x'(0) = 0.
    const double c1 = -r2 / (r1 - r2), c2 = r1 / (r1 - r2);
    return c1 * std::exp(r1 * seconds) + c2 * std::exp(r2 * seconds);
}

double Spring::settleSeconds() const {
    const double omega = 2.0 * std::numbers::pi / std::max(response, 1e-3);
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    // The envelope e^(-ζωt) bounds the swing; the critically damped case carries an extra
    // (1 + ωt) factor, covered by walking forward until the value itself is small.
    double t = -std::log(settleTolerance) / (zeta * omega);
    while (std::abs(displacement(t)) > settleTolerance && t < 10.0)
        t += 0.01;
    return t;
}

int Spring::durationMs() const {
    return static_cast<int>(std::ceil(settleSeconds() * 1000.0));
}

QEasingCurve Spring::easingCurve() const {
    QMutexLocker lock(&slotMutex);
    int index = 0;
    while (index < slotCount && !(curveSlots[index].spring == *this))
        ++index;
    if (index == slotCount) {
        if (slotCount == maxSlots)
            return QEasingCurve(QEasingCurve::OutCubic);
        curveSlots[slotCount++] = {*this, settleSeconds()};
    }
    QEasingCurve curve;
    curve.setCustomType(curveFunctions[static_cast<std::size_t>(index)]);
    return curve;
}

} // namespace kelvra
