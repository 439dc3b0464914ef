#include "PaneViews/PaneNewAgentButton.h"

#include <QPainter>

#include "DesignSystem/DS.h"

namespace kelvra {

PaneNewAgentButton::PaneNewAgentButton(const Theme& theme, QWidget* parent)
    : PaneHeaderIconButton(theme, QStringLiteral("plus"), {10, QFont::Bold}, parent),
      m_openAmount(DS::hover(), 0, this) {
    connect(&m_openAmount, &SpringValue::changed, this, qOverload<>(&QWidget::update));
}

void PaneNewAgentButton::setOpen(bool open) {
    if (open == m_open)
        return;
    m_open = open;
    m_openAmount.setTarget(open ? 1 : 0);
}

void PaneNewAgentButton::finishAnimations() {
    ButtonBody::finishAnimations();
    m_openAmount.snapTo(m_openAmount.target());
}

void PaneNewAgentButton::paintButton(QPainter& painter, const QRectF& frame) const {
    const double open = m_openAmount.value();
    if (open > 0) {
        const Color tint =
            theme().isDark ? Color::grey(1).withOpacity(0.08) : Color::grey(0).withOpacity(0.07);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint.withOpacity(tint.opacity * open).toQColor());
        painter.drawRoundedRect(frame, 6, 6);
        painter.restore();
    }
    painter.save();
    painter.translate(frame.center());
    painter.rotate(45 * open);
    painter.translate(-frame.center());
    paintIcon(painter, frame);
    painter.restore();
}

} // namespace kelvra

#include "moc_PaneNewAgentButton.cpp"
