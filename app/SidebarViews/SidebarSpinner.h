#pragma once

#include <QWidget>

#include <array>

#include "Theme/Theme.h"

namespace kelvra {

// The mark of a working agent: a 3 by 3 grid of dots through which a wave of brightness runs
// from the top left to the bottom right. The pattern comes from the shared spinner clock, so
// every spinner on screen pulses in step; under reduce motion it is still (time 0). Shown by
// workspace cards and collapsed group headers, which give it its accessibility label.
class SidebarSpinner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 10;

    SidebarSpinner(Theme theme, const QString& label, QWidget* parent = nullptr);
    ~SidebarSpinner() override;

    void setTheme(Theme theme);
    void setLabel(const QString& label) { setAccessibleName(label); }

    // The opacity of the dot in row r and column c at `seconds` since the reference date:
    // 0.3 + 0.6 × ½(1 + sin(6t − 0.9(r + c))).
    static double dotOpacity(int row, int column, double seconds);
    // The nine opacities row by row at `seconds`.
    static std::array<double, 9> pattern(double seconds);
    // The time the pattern is drawn at now: the shared clock's, or 0 under reduce motion.
    static double frameSeconds();

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    Theme m_theme;
};

} // namespace kelvra
