#pragma once

#include <QGraphicsEffect>
#include <QPointF>

namespace kelvra {

// Draws a widget's picture faded, scaled about an anchor and shifted, while the sidebar moves it
// (a row sliding to its new place, the what's-new card coming and going). Its owner sets the
// values at every step and removes it at rest, so a still widget paints as itself.
class SidebarMotionEffect final : public QGraphicsEffect {
public:
    explicit SidebarMotionEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

    // `anchor` is relative to the widget's box: (0.5, 1) is the middle of its bottom edge.
    void set(double opacity, double scale, QPointF anchor, QPointF offset);
    // How far the picture may stray from the widget's box during this motion, so the area it
    // leaves is repainted too.
    void setReach(QMarginsF reach);

    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_anchor{0.5, 0.5};
    QPointF m_offset;
    QMarginsF m_reach;
};

} // namespace kelvra
