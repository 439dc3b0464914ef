#include "PaneViews/PaneDividerHandle.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "DesignSystem/DS.h"

namespace kelvra {

PaneDividerHandle::PaneDividerHandle(bool isHorizontal, const Theme& theme, bool hidden, Callbacks callbacks,
                                     QWidget* parent)
    : QWidget(parent), m_isHorizontal(isHorizontal), m_theme(theme), m_hidden(hidden),
      m_callbacks(std::move(callbacks)), m_highlight(DS::hover(), 0, this) {
    connect(&m_highlight, &SpringValue::changed, this, qOverload<>(&QWidget::update));
}

PaneDividerHandle::~PaneDividerHandle() {
    popCursor();
}

void PaneDividerHandle::setTheme(const Theme& theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_crossSection = QImage();
    update();
}

Color PaneDividerHandle::restingLineColor(const Theme& theme, bool hidden) {
    if (hidden)
        return Color{0, 0, 0, 0};
    return (theme.isDark ? Color::grey(1) : Color::grey(0)).withOpacity(0.12);
}

Color PaneDividerHandle::highlightLineColor(const Theme& theme) {
    return theme.accent.withOpacity(0.65);
}

void PaneDividerHandle::paintEvent(QPaintEvent*) {
    // A hidden divider at rest draws nothing; most of a large tree's dividers are.
    if (m_hidden && !m_dragging && !(m_highlight.value() > 0))
        return;
    QPainter painter(this);
    const double dpr = devicePixelRatioF();
    const QColor line = restingLineColor(m_theme, m_hidden)
                            .mixed(highlightLineColor(m_theme), std::clamp(m_highlight.value(), 0.0, 1.0))
                            .toQColor();
    const QSize across = m_isHorizontal ? QSize(width(), 1) : QSize(1, height());
    if (m_crossSection.size() != across * dpr || m_crossSection.devicePixelRatio() != dpr ||
        line != m_crossSectionLine || m_dragging != m_crossSectionGlows) {
        m_crossSection = crossSection(line, dpr);
        m_crossSectionLine = line;
        m_crossSectionGlows = m_dragging;
    }
    painter.drawImage(QRectF(rect()), m_crossSection);
}

QImage PaneDividerHandle::crossSection(const QColor& lineColor, double devicePixelRatio) const {
    const QSize size = m_isHorizontal ? QSize(width(), 1) : QSize(1, height());
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const double across = m_isHorizontal ? size.width() : size.height();
    const double start = (across - lineThickness) / 2;
    const QRectF line =
        m_isHorizontal ? QRectF(start, 0, lineThickness, 1) : QRectF(0, start, 1, lineThickness);
    if (m_dragging) {
        // The glow under a dragged line: the accent at half strength fading over 4 points.
        const QColor glow = m_theme.accent.withOpacity(0.5).toQColor();
        for (int ring = 4; ring >= 1; --ring) {
            QColor step = glow;
            step.setAlphaF(glow.alphaF() * (1.0 - ring / 5.0) / 2);
            const double grow = ring;
            painter.fillRect(
                m_isHorizontal ? line.adjusted(-grow, 0, grow, 0) : line.adjusted(0, -grow, 0, grow), step);
        }
    }
    painter.fillRect(line, lineColor);
    return image;
}

void PaneDividerHandle::setHighlighted() {
    m_highlight.setTarget(m_hovering || m_dragging ? 1.0 : 0.0);
    update();
}

void PaneDividerHandle::enterEvent(QEnterEvent*) {
    // A relayout replaces this divider: it neither highlights nor takes the cursor.
    if (!m_hovering && m_callbacks.onHoverRelayout && m_callbacks.onHoverRelayout())
        return;
    m_hovering = true;
    setHighlighted();
    if (!m_pushedCursor) {
        QGuiApplication::setOverrideCursor(QCursor(m_isHorizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor));
        m_pushedCursor = true;
    }
}

void PaneDividerHandle::leaveEvent(QEvent*) {
    m_hovering = false;
    setHighlighted();
    popCursor();
}

void PaneDividerHandle::hideEvent(QHideEvent*) {
    popCursor();
}

void PaneDividerHandle::popCursor() {
    if (!m_pushedCursor)
        return;
    m_pushedCursor = false;
    QGuiApplication::restoreOverrideCursor();
}

void PaneDividerHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPoint = event->globalPosition();
}

void PaneDividerHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPointF translation = event->globalPosition() - m_pressPoint;
    if (!m_dragging && std::hypot(translation.x(), translation.y()) < 1.0)
        return;
    if (!m_dragging) {
        m_dragging = true;
        setHighlighted();
    }
    if (m_callbacks.onChanged)
        m_callbacks.onChanged(m_isHorizontal ? translation.x() : translation.y());
}

void PaneDividerHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (!m_dragging)
        return;
    m_dragging = false;
    setHighlighted();
    if (m_callbacks.onEnded)
        m_callbacks.onEnded();
}

void PaneDividerHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_callbacks.onDoubleTap)
        m_callbacks.onDoubleTap();
}

} // namespace kelvra

#include "moc_PaneDividerHandle.cpp"
