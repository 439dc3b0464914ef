#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// The mark of an agent waiting for the user: a 6-point dot that fades to 0.4 and back, then holds
// at full strength, 2.7 s a cycle, for as long as it is shown. It pulses whatever the reduce-motion
// setting says. Shown by workspace cards and collapsed group headers.
class AwaitingDot final : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 6;
    static constexpr int cycleMs = 2700;

    explicit AwaitingDot(Theme theme, QWidget* parent = nullptr);

    void setTheme(Theme theme);
    // The dot's opacity at a point of its cycle (0 to 1): 1 → 0.4 → 1 eased in and out over the
    // first two thirds, then 1.
    static double opacityAt(double progress);
    double opacity() const { return opacityAt(m_animation.currentValue().toDouble()); }
    const QVariantAnimation& animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme m_theme;
    QVariantAnimation m_animation;
};

} // namespace kelvra
