#include "AccountViews/KelvraAccountField.h"

#include <QPainter>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

KelvraAccountField::KelvraAccountField(Theme theme, QWidget* parent) : QLineEdit(parent), m_theme(std::move(theme)) {
    setFrame(false);
    setFont(DesignPaint::font(12.5, QFont::Normal));
    setTextMargins(12, 9, 12, 9);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, m_theme.foreground.toQColor());
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

QColor KelvraAccountField::background(const Theme& theme) {
    return withOpacity(theme.background, theme.isDark ? 0.55 : 0.40);
}

QColor KelvraAccountField::border(const Theme& theme, bool focused) {
    return focused ? withOpacity(theme.accent, 0.60) : neutral(theme, 0.12);
}

void KelvraAccountField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(background(m_theme));
        painter.drawRoundedRect(area, cornerRadius, cornerRadius);
        strokeInside(painter, area, cornerRadius, 1, border(m_theme, hasFocus()));
    }
    QLineEdit::paintEvent(event);
}

void KelvraAccountField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void KelvraAccountField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

} // namespace kelvra

#include "moc_KelvraAccountField.cpp"
