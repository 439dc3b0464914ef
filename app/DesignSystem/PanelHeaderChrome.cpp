#include "DesignSystem/PanelHeaderChrome.h"

#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

PanelHeaderChrome::PanelHeaderChrome(QWidget* headerRow, Theme theme, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headerRow);
}

void PanelHeaderChrome::paint(QPainter& painter, const QRectF& rect, const Theme& theme) {
    painter.save();
    const double top = (theme.isDark ? 0.08 : 0.07) * 0.65;
    painter.fillRect(rect, vertical(rect, neutral(theme, top), neutral(theme, 0.04 * 0.2)));
    // The header's content leaves its bottom point free, so the hairline lies over the row.
    const QRectF hairline(rect.left(), rect.bottom() - 1, rect.width(), 1);
    QLinearGradient line(hairline.topLeft(), hairline.topRight());
    line.setColorAt(0, neutral(theme, 0.12 * 0.25));
    line.setColorAt(0.5, withOpacity(theme.accent, 0.4));
    line.setColorAt(1, neutral(theme, 0.12 * 0.25));
    painter.fillRect(hairline, line);
    painter.restore();
}

void PanelHeaderChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_theme);
}

} // namespace kelvra

#include "moc_PanelHeaderChrome.cpp"
