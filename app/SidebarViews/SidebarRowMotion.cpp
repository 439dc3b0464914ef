#include "SidebarViews/SidebarRowMotion.h"

#include <QWidget>

#include <algorithm>

#include "DesignSystem/DS.h"
#include "SidebarViews/SidebarMotionEffect.h"

namespace kelvra {

namespace {

const QString motionName = QStringLiteral("sidebarRowMotion");

} // namespace

SidebarRowMotion::SidebarRowMotion(QWidget* row) : QObject(row), m_row(row), m_amount(DS::structural(), 1, this) {
    setObjectName(motionName);
    connect(&m_amount, &SpringValue::changed, this, &SidebarRowMotion::apply);
    connect(&m_amount, &SpringValue::settled, this, &SidebarRowMotion::settle);
}

SidebarRowMotion* SidebarRowMotion::find(const QWidget* row) {
    return row ? row->findChild<SidebarRowMotion*>(motionName, Qt::FindDirectChildrenOnly) : nullptr;
}

SidebarRowMotion& SidebarRowMotion::of(QWidget* row) {
    if (SidebarRowMotion* motion = find(row))
        return *motion;
    return *new SidebarRowMotion(row);
}

QPointF SidebarRowMotion::offset() const { return m_from * (1 - m_amount.value()); }

double SidebarRowMotion::opacity() const {
    const double amount = std::clamp(m_amount.value(), 0.0, 1.0);
    return m_opacityFrom + (m_opacityTo - m_opacityFrom) * amount;
}

void SidebarRowMotion::slide(QPointF from) {
    if (m_leaving)
        return;
    // A slide that interrupts another one starts from wherever the picture is now.
    m_from = offset() + from;
    m_opacityFrom = opacity();
    m_opacityTo = 1;
    if (m_from.isNull() && m_opacityFrom == 1)
        return;
    start();
}

void SidebarRowMotion::fadeIn() {
    m_from = {};
    m_opacityFrom = 0;
    m_opacityTo = 1;
    m_leaving = false;
    start();
}

void SidebarRowMotion::fadeOutAndDelete() {
    m_from = offset();
    m_opacityFrom = opacity();
    m_opacityTo = 0;
    m_leaving = true;
    if (m_row)
        m_row->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    start();
}

void SidebarRowMotion::start() {
    m_restarting = true;
    m_amount.snapTo(0);
    m_restarting = false;
    m_amount.setTarget(1, DS::structural());
    if (!m_row)
        return;
    if (!m_effect) {
        m_effect = new SidebarMotionEffect(m_row);
        m_row->setGraphicsEffect(m_effect);
    }
    // The area between the old place and the new one is repainted at every step.
    m_effect->setReach(QMarginsF(std::max(0.0, -m_from.x()), std::max(0.0, -m_from.y()), std::max(0.0, m_from.x()),
                                 std::max(0.0, m_from.y())));
    apply();
}

void SidebarRowMotion::apply() {
    if (m_effect)
        m_effect->set(opacity(), 1, QPointF(0.5, 0.5), offset());
}

void SidebarRowMotion::settle() {
    if (m_restarting || m_amount.isMoving() || !m_row)
        return;
    if (m_effect)
        m_row->setGraphicsEffect(nullptr);
    m_from = {};
    m_opacityFrom = m_opacityTo;
    if (m_leaving) {
        m_row->hide();
        m_row->deleteLater();
    }
}

} // namespace kelvra
