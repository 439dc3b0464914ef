#include "AppLockViews/AppLockErrorRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kSymbolPoints = 10;
constexpr double kSymbolGap = 6;
// Below the row, before what follows it in the card.
constexpr double kBottomSpace = 12;

QFont messageFont() {
    return font(10.5, QFont::Medium);
}

} // namespace

AppLockErrorRow::AppLockErrorRow(Theme theme, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_appearance(DS::bouncy(), 0, this) {
    connect(&m_appearance, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    setVisible(false);
}

void AppLockErrorRow::setMessage(const std::optional<QString>& message) {
    m_message = message;
    setToolTip(message.value_or(QString()));
    setVisible(message.has_value());
    if (message) {
        // Each new message comes in afresh, as a replaced row would.
        m_appearance.snapTo(0);
        m_appearance.setTarget(1);
    } else {
        m_appearance.snapTo(0);
    }
    updateGeometry();
    update();
}

QRectF AppLockErrorRow::textBounds(double width) const {
    const double available = std::max(1.0, width - kSymbolPoints - kSymbolGap);
    return QFontMetricsF(messageFont())
        .boundingRect(QRectF(0, 0, available, 1e6), Qt::AlignLeft | Qt::TextWordWrap, m_message.value_or(QString()));
}

QSize AppLockErrorRow::sizeHint() const {
    if (!m_message)
        return {0, 0};
    const QFontMetricsF metrics(messageFont());
    return {int(std::ceil(kSymbolPoints + kSymbolGap + metrics.horizontalAdvance(*m_message))),
            int(std::ceil(metrics.height() + kBottomSpace))};
}

QSize AppLockErrorRow::minimumSizeHint() const {
    return m_message ? QSize(int(kSymbolPoints + kSymbolGap) + 40, sizeHint().height()) : QSize(0, 0);
}

int AppLockErrorRow::heightForWidth(int width) const {
    if (!m_message)
        return 0;
    return int(std::ceil(textBounds(width).height() + kBottomSpace));
}

void AppLockErrorRow::paintEvent(QPaintEvent*) {
    if (!m_message)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double amount = std::clamp(m_appearance.value(), 0.0, 1.0);
    painter.setOpacity(amount);
    const QRectF text = textBounds(width());
    const double rowWidth = kSymbolPoints + kSymbolGap + text.width();
    const QRectF row((width() - rowWidth) / 2, 0, rowWidth, text.height());
    scaleAbout(painter, row, 0.95 + 0.05 * amount);
    const QColor red = m_theme.ansiNormal[1].toQColor();
    const double firstLine = QFontMetricsF(messageFont()).height();
    SymbolIcon::paint(painter, QRectF(row.left(), row.top(), kSymbolPoints, firstLine),
                      QStringLiteral("exclamationmark.triangle.fill"), kSymbolPoints, red);
    painter.setFont(messageFont());
    painter.setPen(red);
    painter.drawText(QRectF(row.left() + kSymbolPoints + kSymbolGap, row.top(), text.width(), text.height()),
                     Qt::AlignLeft | Qt::TextWordWrap, *m_message);
}

} // namespace kelvra

#include "moc_AppLockErrorRow.cpp"
