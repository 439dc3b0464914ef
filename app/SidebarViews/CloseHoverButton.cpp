#include "SidebarViews/CloseHoverButton.h"

#include <QCoreApplication>
#include <QPainter>

#include "DesignSystem/DS.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra {

CloseHoverButton::CloseHoverButton(Theme theme, QWidget* parent)
    : QAbstractButton(parent), m_theme(std::move(theme)), m_hover(DS::hover(), 0, this) {
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    setToolTip(QCoreApplication::translate("WorkspaceCard", "Close workspace"));
    setAccessibleName(toolTip());
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    hide();
}

void CloseHoverButton::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

void CloseHoverButton::setPresence(double amount) {
    m_presence = std::clamp(amount, 0.0, 1.0);
    setVisible(m_presence > 0.001);
    update();
}

void CloseHoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_hover.setTarget(1);
}

void CloseHoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hover.setTarget(0);
}

void CloseHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence);
    const double h = m_hover.value();
    painter.setPen(Qt::NoPen);
    painter.setBrush(sidebarInk(m_theme, 0.1 * h));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    SymbolIcon::paint(painter, QRectF(rect()), QStringLiteral("xmark"), 9, sidebarInk(m_theme, 0.45 + 0.45 * h));
}

} // namespace kelvra
