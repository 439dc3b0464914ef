#include "SidebarViews/AccountMenuRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra {

using namespace DesignPaint;

AccountMenuRow::AccountMenuRow(QString title, std::optional<QString> caption, QWidget* leading, Theme theme,
                               QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_caption(std::move(caption)), m_leading(leading),
      m_theme(std::move(theme)), m_hover(DS::hover(), 0, this) {
    if (m_leading)
        m_leading->setParent(this);
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight()));
    setAccessibleName(m_title);
    setCursor(Qt::PointingHandCursor);
}

AccountMenuRow::AccountMenuRow(QString title, QString icon, std::optional<QString> shortcut, Theme theme,
                               QWidget* parent)
    : AccountMenuRow(std::move(title), std::nullopt, nullptr, std::move(theme), parent) {
    m_icon = std::move(icon);
    m_shortcut = std::move(shortcut);
    m_trailing = Trailing::shortcut;
}

double AccountMenuRow::fillOpacity(bool hovering, bool selected) {
    if (hovering)
        return 0.08;
    return selected ? 0.04 : 0;
}

void AccountMenuRow::setState(bool selected, Trailing trailing) {
    m_selected = selected;
    m_trailing = trailing;
    if (trailing == Trailing::spinner)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

QSize AccountMenuRow::sizeHint() const {
    return {260, int(rowHeight())};
}

QRectF AccountMenuRow::leadingRect() const {
    return QRectF(horizontalPadding, (height() - leadingSize) / 2, leadingSize, leadingSize);
}

void AccountMenuRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (m_leading)
        m_leading->move(leadingRect().topLeft().toPoint());
}

void AccountMenuRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_hover.setTarget(1);
}

void AccountMenuRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hover.setTarget(0);
}

void AccountMenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const double hover = std::clamp(m_hover.value(), 0.0, 1.0);
    const double fill = lerp(fillOpacity(false, m_selected), fillOpacity(true, m_selected), hover);
    if (fill > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(sidebarInk(m_theme, fill));
        painter.drawRoundedRect(area, 7, 7);
    }

    const QRectF leading = leadingRect();
    if (!m_icon.isEmpty())
        SymbolIcon::paint(painter, leading, m_icon, 12, withOpacity(m_theme.foreground, 0.55));

    // Trailing content first: the title takes what is left (a spacer of at least 6 points).
    const double right = area.width() - horizontalPadding;
    double trailingWidth = 0;
    const QColor accent = m_theme.accent.toQColor();
    switch (m_trailing) {
    case Trailing::shortcut:
        if (m_shortcut) {
            const QFont font = DesignPaint::font(11, QFont::Normal);
            trailingWidth = QFontMetricsF(font).horizontalAdvance(*m_shortcut);
            painter.setFont(font);
            painter.setPen(withOpacity(m_theme.foreground, 0.35));
            painter.drawText(QRectF(right - trailingWidth, 0, trailingWidth, area.height()),
                             Qt::AlignRight | Qt::AlignVCenter, *m_shortcut);
        }
        break;
    case Trailing::checkmark:
        trailingWidth = 10.5;
        SymbolIcon::paint(painter, QRectF(right - trailingWidth, (area.height() - 10.5) / 2, 10.5, 10.5),
                          QStringLiteral("checkmark"), 10.5, accent);
        break;
    case Trailing::spinner: {
        // A mini progress spinner: a turning arc.
        trailingWidth = 12;
        const QRectF circle(right - 11, (area.height() - 10) / 2, 10, 10);
        painter.setPen(QPen(withOpacity(m_theme.foreground, 0.55), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const int start = int(-m_spin.currentValue().toDouble() * 16);
        painter.drawArc(circle, start, 270 * 16);
        break;
    }
    case Trailing::none:
        break;
    }

    const double textLeft = leading.right() + spacing;
    const double textWidth = std::max(0.0, right - trailingWidth - 6 - textLeft);
    const QFont titleFont = DesignPaint::font(12.5, m_selected ? QFont::Medium : QFont::Normal);
    const QFont captionFont = DesignPaint::font(10.5, QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF captionMetrics(captionFont);
    const double textHeight = titleMetrics.height() + (m_caption ? captionMetrics.height() : 0);
    double top = (area.height() - textHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(m_theme.foreground.toQColor());
    painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    if (m_caption) {
        top += titleMetrics.height();
        painter.setFont(captionFont);
        painter.setPen(withOpacity(m_theme.foreground, 0.35));
        painter.drawText(QRectF(textLeft, top, textWidth, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         captionMetrics.elidedText(*m_caption, Qt::ElideRight, textWidth));
    }
}

} // namespace kelvra

#include "moc_AccountMenuRow.cpp"
