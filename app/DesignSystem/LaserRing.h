#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include "Theme/Color.h"

namespace kelvra {

// The rotating light that circles an element needing attention (the swarm coordinator chip,
// the voice orb, a blocked agent's band). Laid over a view of the same size and corner radius;
// the pointer passes through. While shown, the comet turns once every `duration` seconds at an
// even pace.
class LaserRing final : public QWidget {
    Q_OBJECT
public:
    LaserRing(Color color, double cornerRadius, double lineWidth, double duration, QWidget* parent = nullptr);

    // Degrees the comet has turned, clockwise from the right-hand side.
    double angle() const { return m_angle; }
    const QVariantAnimation& animation() const { return m_animation; }

    // The comet's gradient stops, clockwise from its start (position, colour).
    static QGradientStops cometStops(const Color& color);
    static void paint(QPainter& painter, const QRectF& rect, const Color& color, double cornerRadius,
                      double lineWidth, double angle);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Color m_color;
    double m_cornerRadius;
    double m_lineWidth;
    double m_angle = 0;
    QVariantAnimation m_animation;
};

} // namespace kelvra
