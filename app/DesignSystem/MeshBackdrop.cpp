#include "DesignSystem/MeshBackdrop.h"

#include <QDateTime>
#include <QPainter>

#include "DesignSystem/FilmGrain.h"

namespace kelvra {

namespace {

constexpr double meshGrain = 0.05;
constexpr int frameIntervalMs = 1000 / 30 + 1;

void paintMesh(QPainter& painter, const QRectF& rect, const MeshColors& colors, const MeshPoints& points) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize frame(static_cast<int>(std::ceil(rect.width() * dpr)), static_cast<int>(std::ceil(rect.height() * dpr)));
    const QImage mesh = MeshGradient::render(colors, points, MeshGradient::renderSize(frame));
    if (mesh.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, mesh);
    painter.restore();
    filmGrain(painter, rect, meshGrain);
}

} // namespace

StaticMeshBackdrop::StaticMeshBackdrop(Theme theme, double intensity, std::optional<Color> base, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_intensity(intensity), m_base(base) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StaticMeshBackdrop::paint(QPainter& painter, const QRectF& rect, const Theme& theme, double intensity,
                               const std::optional<Color>& base) {
    paintMesh(painter, rect, theme.meshColors(intensity, base ? &*base : nullptr), MeshGradient::staticPoints());
}

void StaticMeshBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_theme, m_intensity, m_base);
}

AnimatedMeshBackdrop::AnimatedMeshBackdrop(Theme theme, double intensity, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_intensity(intensity),
      m_clock([] { return MeshGradient::referenceSeconds(QDateTime::currentMSecsSinceEpoch()); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(frameIntervalMs);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void AnimatedMeshBackdrop::setClock(std::function<double()> clock) {
    m_clock = std::move(clock);
    update();
}

void AnimatedMeshBackdrop::paint(QPainter& painter, const QRectF& rect, const Theme& theme, double intensity,
                                 double t) {
    paintMesh(painter, rect, theme.meshColors(intensity), MeshGradient::animatedPoints(t));
}

void AnimatedMeshBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_theme, m_intensity, m_clock());
}

void AnimatedMeshBackdrop::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_frameTimer.start();
}

void AnimatedMeshBackdrop::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frameTimer.stop();
}

} // namespace kelvra

#include "moc_MeshBackdrop.cpp"
