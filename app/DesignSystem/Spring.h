#pragma once

class QEasingCurve;

namespace kelvra {

// A spring animation described the way designers tune one: how long a swing takes (response,
// seconds), how quickly it calms (damping fraction, 1 = no overshoot) and a blend duration kept
// for completeness. Qt has no springs, so a spring becomes a damped-oscillator easing curve
// over its settling time and drives an ordinary QVariantAnimation.
struct Spring final {
    double response = 0.5;
    double dampingFraction = 0.825;
    double blendDuration = 0;

    // How far from the target a unit step still is after `seconds` (1 at the start, 0 at rest).
    double displacement(double seconds) const;
    // Progress toward the target after `seconds`; may pass 1 while it overshoots.
    double progress(double seconds) const { return 1.0 - displacement(seconds); }
    // The time after which the swing stays within one thousandth of the target.
    double settleSeconds() const;
    int durationMs() const;
    // The easing curve of this spring over durationMs(); exactly 1 at the end.
    QEasingCurve easingCurve() const;

    bool operator==(const Spring&) const = default;
};

} // namespace kelvra
