#include "AppLockViews/AppLockSecureField.h"

#include <QPainter>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

AppLockSecureField::AppLockSecureField(const QString& placeholder, Theme theme, QWidget* parent)
    : QLineEdit(parent), m_theme(std::move(theme)) {
    setEchoMode(QLineEdit::Password);
    setFrame(false);
    setPlaceholderText(placeholder);
    setFont(DesignPaint::font(12.5, QFont::Normal));
    setTextMargins(12, 9, 12, 9);
    // No input method: composition would show the password before it is masked.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, m_theme.foreground.toQColor());
    colours.setColor(QPalette::PlaceholderText, withOpacity(m_theme.foreground, 0.4));
    colours.setColor(QPalette::Highlight, withOpacity(m_theme.accent, 0.45));
    setPalette(colours);
}

void AppLockSecureField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF plate = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_theme.background, m_theme.isDark ? 0.55 : 0.40));
        painter.drawRoundedRect(plate, cornerRadius, cornerRadius);
        const QColor border = hasFocus() ? withOpacity(m_theme.accent, 0.6) : neutral(m_theme, 0.12);
        strokeInside(painter, plate, cornerRadius, 1, border);
    }
    QLineEdit::paintEvent(event);
}

} // namespace kelvra

#include "moc_AppLockSecureField.cpp"
