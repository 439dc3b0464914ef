#include "DesignSystem/SectionLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

SectionLabel::SectionLabel(QString text, Theme theme, std::optional<QString> accessory, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_theme(std::move(theme)), m_accessory(std::move(accessory)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString SectionLabel::shownText(const QString& text) {
    return text.toUpper();
}

QFont SectionLabel::headingFont() {
    QFont result = DesignPaint::font(10, QFont::DemiBold);
    result.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return result;
}

QFont SectionLabel::accessoryFont() {
    return DesignPaint::font(9.5, QFont::Normal, true);
}

SectionLabel::Layout SectionLabel::layout(const QString& text, const std::optional<QString>& accessory) {
    const QFontMetricsF heading(headingFont());
    const QSizeF headingSize(heading.horizontalAdvance(shownText(text)), heading.height());
    Layout result;
    if (!accessory) {
        result.heading = QRectF(QPointF(0, 0), headingSize);
        result.size = headingSize;
        return result;
    }
    const QFontMetricsF small(accessoryFont());
    const QSizeF accessorySize(small.horizontalAdvance(*accessory), small.height());
    const double height = std::max(headingSize.height(), accessorySize.height());
    result.heading = QRectF(QPointF(0, (height - headingSize.height()) / 2), headingSize);
    result.accessory = QRectF(QPointF(headingSize.width() + spacing, (height - accessorySize.height()) / 2), accessorySize);
    result.size = QSizeF(result.accessory->right(), height);
    return result;
}

QSize SectionLabel::sizeHint() const {
    const QSizeF size = layout(m_text, m_accessory).size;
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void SectionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Layout l = layout(m_text, m_accessory);
    const double dy = (height() - l.size.height()) / 2;
    painter.setFont(headingFont());
    painter.setPen(withOpacity(m_theme.foreground, 0.55));
    painter.drawText(l.heading.translated(0, dy), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownText(m_text));
    if (l.accessory) {
        painter.setFont(accessoryFont());
        painter.setPen(withOpacity(m_theme.foreground, 0.35));
        painter.drawText(l.accessory->translated(0, dy), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         *m_accessory);
    }
}

} // namespace kelvra

#include "moc_SectionLabel.cpp"
