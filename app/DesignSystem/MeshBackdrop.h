#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Theme/MeshGradient.h"
#include "Theme/Theme.h"

namespace kelvra {

// The still mesh backdrop behind the dashboard's hero band, Mission Control's hero and the
// theme chooser: the theme's mesh colours (on `base` when given) with grain. Decorative: the
// pointer passes through it to the views around it.
class StaticMeshBackdrop final : public QWidget {
    Q_OBJECT
public:
    StaticMeshBackdrop(Theme theme, double intensity, std::optional<Color> base, QWidget* parent = nullptr);

    // Paints the backdrop into any painter (the widget paints itself with it).
    static void paint(QPainter& painter, const QRectF& rect, const Theme& theme, double intensity,
                      const std::optional<Color>& base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
    double m_intensity;
    std::optional<Color> m_base;
};

// The drifting mesh backdrop behind empty states, state cards and the lock screen. The mesh is a
// pure function of the wall clock, so two backdrops on screen move in step; it redraws at most
// 30 times a second and only while shown.
class AnimatedMeshBackdrop final : public QWidget {
    Q_OBJECT
public:
    AnimatedMeshBackdrop(Theme theme, double intensity, QWidget* parent = nullptr);

    // Seconds since 1 January 2001 UTC; replaceable so tests can pin the time.
    void setClock(std::function<double()> clock);

    static void paint(QPainter& painter, const QRectF& rect, const Theme& theme, double intensity, double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme m_theme;
    double m_intensity;
    std::function<double()> m_clock;
    QTimer m_frameTimer;
};

} // namespace kelvra
