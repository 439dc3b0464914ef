#include "PaneOverlays/MenuRow.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

MenuRow::MenuRow(Theme theme, bool selected, bool compact, std::function<void()> action, std::vector<QWidget*> content,
                 QWidget* parent)
    : QAbstractButton(parent), m_theme(std::move(theme)), m_selected(selected), m_hover(DS::hover(), 0, this),
      m_layout(new QHBoxLayout(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    const int sides = compact ? 6 : 8;
    const int ends = compact ? 4 : 6;
    m_layout->setContentsMargins(sides, ends, sides, ends);
    m_layout->setSpacing(8);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QWidget* item : content)
        addContent(item);
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void MenuRow::addContent(QWidget* item) {
    // The row takes every click, in the content's empty parts and on the content alike.
    item->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(item);
}

void MenuRow::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

double MenuRow::highlight() const {
    return highlightOpacity * std::max(m_selected ? 1.0 : 0.0, std::clamp(m_hover.value(), 0.0, 1.0));
}

QSize MenuRow::sizeHint() const { return m_layout->sizeHint(); }
QSize MenuRow::minimumSizeHint() const { return m_layout->minimumSize(); }

void MenuRow::paintEvent(QPaintEvent*) {
    const double opacity = highlight();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(m_theme.foreground, opacity));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void MenuRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_hover.setTarget(1);
}

void MenuRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hover.setTarget(0);
}

bool MenuRow::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace kelvra
