#include "PaneViews/PaneTabCloseButton.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

PaneTabCloseButton::PaneTabCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void PaneTabCloseButton::setLook(const Theme& theme, bool cellHovering, bool cellActive) {
    if (m_theme == theme && m_cellHovering == cellHovering && m_cellActive == cellActive)
        return;
    m_theme = theme;
    m_cellHovering = cellHovering;
    m_cellActive = cellActive;
    update();
}

void PaneTabCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, size, size);
    if (m_closeHovering) {
        QPainterPath shape;
        shape.addRoundedRect(frame, 4, 4);
        painter.fillPath(shape, DesignPaint::neutral(m_theme, m_theme.isDark ? 0.08 : 0.07));
    }
    const double opacity = m_closeHovering ? 1.0 : (m_cellHovering || !m_cellActive) ? 0.55 : 0.35;
    m_symbol.paint(painter, frame, QStringLiteral("xmark"), 7.5, DesignPaint::withOpacity(m_theme.foreground, opacity));
}

void PaneTabCloseButton::enterEvent(QEnterEvent* event) {
    m_closeHovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaneTabCloseButton::leaveEvent(QEvent* event) {
    m_closeHovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace kelvra

#include "moc_PaneTabCloseButton.cpp"
