#include "PaneOverlays/PaneArrivalGlow.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/ShadowCache.h"

namespace kelvra {

namespace {

constexpr PaneArrivalGlow::Look arrivalLook{0.1, 0.95, 2.5, 0.6, 24};
constexpr PaneArrivalGlow::Look endLook{0, 0, 1, 0, 2};

// The standard ease-out timing curve.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

double mix(double from, double to, double t) { return from + (to - from) * t; }

} // namespace

int PaneArrivalGlow::bleed() { return ShadowCache::reach(arrivalLook.shadowRadius); }

PaneArrivalGlow::Look PaneArrivalGlow::lookAt(std::chrono::milliseconds sinceShown) {
    const auto fading = sinceShown - fadeDelay;
    if (fading.count() <= 0)
        return arrivalLook;
    if (fading >= fadeDuration)
        return endLook;
    static const QEasingCurve curve = easeOut();
    const double t = curve.valueForProgress(double(fading.count()) / double(fadeDuration.count()));
    return {mix(arrivalLook.fillOpacity, endLook.fillOpacity, t), mix(arrivalLook.borderOpacity, endLook.borderOpacity, t),
            mix(arrivalLook.lineWidth, endLook.lineWidth, t), mix(arrivalLook.shadowOpacity, endLook.shadowOpacity, t),
            mix(arrivalLook.shadowRadius, endLook.shadowRadius, t)};
}

PaneArrivalGlow::PaneArrivalGlow(Color color, QWidget* parent) : QWidget(parent), m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_animation.setStartValue(0);
    m_animation.setEndValue(1);
    m_animation.setDuration(int((fadeDelay + fadeDuration).count()));
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

PaneArrivalGlow::Look PaneArrivalGlow::look() const {
    return lookAt(std::chrono::milliseconds(m_animation.currentTime()));
}

void PaneArrivalGlow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_animation.state() == QAbstractAnimation::Stopped && m_animation.currentTime() == 0)
        m_animation.start();
}

void PaneArrivalGlow::paintEvent(QPaintEvent*) {
    const Look now = look();
    if (now.borderOpacity <= 0 && now.fillOpacity <= 0 && now.shadowOpacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int margin = bleed();
    const QRectF shape = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    if (shape.isEmpty())
        return;

    // The halo: the rim's shape blurred once at the arrival look, then only faded.
    if (now.shadowOpacity > 0) {
        const double dpr = devicePixelRatioF();
        const QString key = QStringLiteral("arrival-glow:%1x%2@%3").arg(shape.width()).arg(shape.height()).arg(dpr);
        if (key != m_ringKey) {
            m_ring = QImage((shape.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            m_ring.fill(Qt::transparent);
            m_ring.setDevicePixelRatio(dpr);
            QPainter ringPainter(&m_ring);
            ringPainter.setRenderHint(QPainter::Antialiasing);
            DesignPaint::strokeInside(ringPainter, QRectF(QPointF(), shape.size()), cornerRadius, arrivalLook.lineWidth,
                                      Qt::black);
            m_ringKey = key;
        }
        painter.save();
        painter.setOpacity(now.shadowOpacity / arrivalLook.shadowOpacity);
        ShadowCache::instance().drawImageGlow(painter, m_ring, shape.topLeft(), key,
                                              {DesignPaint::withOpacity(m_color, arrivalLook.shadowOpacity),
                                               arrivalLook.shadowRadius, {}});
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(m_color, now.fillOpacity));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    const double half = now.lineWidth / 2;
    QPen border(DesignPaint::withOpacity(m_color, now.borderOpacity), now.lineWidth, Qt::SolidLine, Qt::FlatCap,
                Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
}

} // namespace kelvra
