#include "DesignSystem/LaserRing.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/ShadowCache.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double glowBlur = 4;

QBrush cometBrush(const QRectF& rect, const Color& color, double angle) {
    // Qt's conical gradient runs counter-clockwise; the comet runs clockwise.
    QConicalGradient gradient(rect.center(), -angle);
    for (const auto& [position, stopColor] : LaserRing::cometStops(color))
        gradient.setColorAt(1.0 - position, stopColor);
    return gradient;
}

void strokeRing(QPainter& painter, const QRectF& rect, double cornerRadius, double lineWidth, const QBrush& brush) {
    strokeInside(painter, rect, cornerRadius, lineWidth, brush);
}

} // namespace

LaserRing::LaserRing(Color color, double cornerRadius, double lineWidth, double duration, QWidget* parent)
    : QWidget(parent), m_color(color), m_cornerRadius(cornerRadius), m_lineWidth(lineWidth) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(360.0);
    m_animation.setDuration(static_cast<int>(std::lround(duration * 1000)));
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

QGradientStops LaserRing::cometStops(const Color& color) {
    const QColor clear(0, 0, 0, 0);
    return {{0.0, clear},
            {0.58, clear},
            {0.86, withOpacity(color, 0.55)},
            {0.975, color.mixed(Color{1, 1, 1, 1}, 0.45).toQColor()},
            {0.98, clear},
            {1.0, clear}};
}

void LaserRing::paint(QPainter& painter, const QRectF& rect, const Color& color, double cornerRadius,
                      double lineWidth, double angle) {
    const QBrush brush = cometBrush(rect, color, angle);
    // The glow: the comet along a ring 3 points wider, blurred, under the sharp ring.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pad = ShadowCache::reach(glowBlur * dpr);
    QImage glow((rect.size() * dpr).toSize() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(pad, pad);
        p.scale(dpr, dpr);
        const QRectF local(QPointF(0, 0), rect.size());
        strokeRing(p, local, cornerRadius, lineWidth + 3, cometBrush(local, color, angle));
    }
    QImage alpha = glow.convertToFormat(QImage::Format_Alpha8);
    ShadowCache::blurAlpha(alpha, glowBlur * dpr);
    // Keep the comet's colours: mask the unblurred colours' spread by the blurred alpha.
    QImage blurred = glow;
    {
        QPainter p(&blurred);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(blurred.rect(), color.toQColor());
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alpha);
    }
    blurred.setDevicePixelRatio(dpr);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(rect.topLeft() - QPointF(pad / dpr, pad / dpr), blurred);
    strokeRing(painter, rect, cornerRadius, lineWidth, brush);
    painter.restore();
}

void LaserRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_color, m_cornerRadius, m_lineWidth, m_angle);
}

void LaserRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_animation.start();
}

void LaserRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_animation.stop();
    m_angle = 0;
}

} // namespace kelvra

#include "moc_LaserRing.cpp"
