#include "AccountViews/KelvraAccountErrorRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

QFont messageFont() {
    return font(10.5, QFont::Medium);
}

} // namespace

KelvraAccountErrorRow::KelvraAccountErrorRow(QString message, Theme theme, QWidget* parent)
    : QWidget(parent), m_message(std::move(message)), m_theme(std::move(theme)), m_appearance(DS::hover(), 0, this) {
    connect(&m_appearance, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(m_message);
    m_appearance.setTarget(1);
}

QRectF KelvraAccountErrorRow::textBounds(double width) const {
    const double available = std::max(1.0, width - symbolPoints - spacing);
    return QFontMetricsF(messageFont())
        .boundingRect(QRectF(0, 0, available, 1e6), Qt::AlignLeft | Qt::TextWordWrap, m_message);
}

QSize KelvraAccountErrorRow::sizeHint() const {
    const QFontMetricsF metrics(messageFont());
    return {int(std::ceil(symbolPoints + spacing + metrics.horizontalAdvance(m_message))),
            int(std::ceil(metrics.height()))};
}

int KelvraAccountErrorRow::heightForWidth(int width) const {
    return int(std::ceil(textBounds(width).height()));
}

void KelvraAccountErrorRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double amount = std::clamp(m_appearance.value(), 0.0, 1.0);
    painter.setOpacity(amount);
    scaleAbout(painter, QRectF(rect()), 0.97 + 0.03 * amount);
    const QColor red = m_theme.ansiNormal[1].toQColor();
    const QFontMetricsF metrics(messageFont());
    // The symbol sits on the first line's baseline.
    SymbolIcon::paint(painter, QRectF(0, metrics.ascent() - symbolPoints, symbolPoints, symbolPoints),
                      QStringLiteral("exclamationmark.triangle.fill"), symbolPoints, red);
    painter.setFont(messageFont());
    painter.setPen(red);
    painter.drawText(QRectF(symbolPoints + spacing, 0, width() - symbolPoints - spacing, height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message);
}

} // namespace kelvra

#include "moc_KelvraAccountErrorRow.cpp"
