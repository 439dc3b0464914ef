#include "SidebarViews/RestartToUpdatePill.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/LaserRing.h"

namespace kelvra {

namespace {

QString pillText(const char* text) { return QCoreApplication::translate("RestartToUpdatePill", text); }

} // namespace

RestartToUpdatePill::RestartToUpdatePill(Theme theme, BuildInfo build, QWidget* parent)
    : QAbstractButton(parent), m_theme(std::move(theme)), m_hover(DS::hover(), 0, this), m_press(DS::press(), 0, this) {
    setFixedHeight(pillHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_laser = new LaserRing(mint(m_theme), pillHeight / 2.0, 1.5, 2.6, this);
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_press, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] { m_press.setTarget(1); });
    connect(this, &QAbstractButton::released, this, [this] { m_press.setTarget(0); });
    setBuild(std::move(build));
}

Color RestartToUpdatePill::mint(const Theme& theme) { return theme.ansiNormal[2].mixed(Color::white(), 0.3); }

QString RestartToUpdatePill::toolTipFor(const BuildInfo& build) {
    return build.displayName() + pillText(" is installed — click to relaunch into it");
}

void RestartToUpdatePill::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

void RestartToUpdatePill::setBuild(BuildInfo build) {
    m_build = std::move(build);
    setToolTip(toolTipFor(m_build));
    setAccessibleName(pillText("Restart to update to ") + m_build.displayName());
}

void RestartToUpdatePill::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_laser->setGeometry(rect());
}

void RestartToUpdatePill::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover.setTarget(1);
}

void RestartToUpdatePill::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover.setTarget(0);
}

void RestartToUpdatePill::paintMark(QPainter& painter, const QRectF& square, const QColor& color) {
    const double u = std::min(square.width(), square.height()) / 18.0;
    const QPointF o = square.topLeft();
    painter.save();
    QPen pen(color, 2.7 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath chevron;
    chevron.moveTo(o + QPointF(3.1 * u, 4.3 * u));
    chevron.lineTo(o + QPointF(10.2 * u, 9 * u));
    chevron.lineTo(o + QPointF(3.1 * u, 13.7 * u));
    painter.drawPath(chevron);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(o + QPointF(11.8 * u, 12.2 * u), QSizeF(4.5 * u, 1.6 * u)), 0.8 * u, 0.8 * u);
    painter.restore();
}

void RestartToUpdatePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = m_hover.value();
    const double scale = (1 + 0.015 * h) * (1 - 0.03 * m_press.value());
    DesignPaint::scaleAbout(painter, QRectF(rect()), scale);
    const Color green = m_theme.ansiNormal[2];
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = pill.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(green, 0.13 + 0.09 * h));
    painter.drawRoundedRect(pill, radius, radius);
    painter.setPen(QPen(DesignPaint::withOpacity(green, 0.35), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QColor ink = mint(m_theme).toQColor();
    const QFont font = DesignPaint::font(11.5, QFont::DemiBold);
    const QString text = pillText("Restart to update");
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const double contentWidth = 13 + 7 + textWidth;
    const double left = pill.center().x() - contentWidth / 2;
    paintMark(painter, QRectF(left, pill.center().y() - 6.5, 13, 13), ink);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(left + 20, pill.top(), textWidth + 2, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace kelvra
