#include "SidebarViews/SidebarHostStatsContent.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "SidebarViews/CPUSparkline.h"
#include "SidebarViews/SidebarStatsCardChrome.h"

namespace kelvra {

using namespace DesignPaint;
namespace Logic = HostStatsCardLogic;

namespace {

QFont titleFont() {
    QFont font = DesignPaint::font(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

QFont countFont() {
    return DesignPaint::font(8.5, QFont::Normal, true);
}

QFont labelFont() {
    return DesignPaint::font(9.5, QFont::DemiBold, true);
}

QFont valueFont() {
    return DesignPaint::font(10, QFont::DemiBold, true);
}

const QString kTitle = QStringLiteral("APP FOOTPRINT");

} // namespace

SidebarHostStatsContent::SidebarHostStatsContent(Theme theme, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_cpuFill(DS::hover(), 0, this), m_ramFill(DS::hover(), 0, this) {
    for (SpringValue* fill : {&m_cpuFill, &m_ramFill}) {
        connect(fill, &SpringValue::changed, this, &SidebarHostStatsContent::followFills);
        connect(fill, &SpringValue::settled, this, &SidebarHostStatsContent::followFills);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarHostStatsContent::setFigures(HostStatsFigures figures) {
    // The monitor announces each figure of a sample on its own: the same figures draw nothing.
    if (figures == m_figures)
        return;
    m_figures = std::move(figures);
    m_cpuFill.setTarget(Logic::cpuFillPercent(m_figures.cpuPercent));
    m_ramFill.setTarget(Logic::ramFillPercent(m_figures.footprintBytes, m_figures.physicalMemoryBytes));
    update();
}

void SidebarHostStatsContent::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

void SidebarHostStatsContent::finishAnimations() {
    m_cpuFill.snapTo(m_cpuFill.target());
    m_ramFill.snapTo(m_ramFill.target());
}

SidebarHostStatsContent::StatRowLayout SidebarHostStatsContent::rowLayout(double top, double width,
                                                                          const QString& value) const {
    const double height = std::max(QFontMetricsF(valueFont()).height(), QFontMetricsF(labelFont()).height());
    const double valueWidth = std::max(valueMinWidth, std::ceil(QFontMetricsF(valueFont()).horizontalAdvance(value)));
    const double left = padding;
    const double right = width - padding;
    StatRowLayout row;
    row.row = QRectF(left, top, right - left, height);
    row.label = QRectF(left, top, labelWidth, height);
    row.value = QRectF(right - valueWidth, top, valueWidth, height);
    const double barLeft = row.label.right() + spacing;
    const double barRight = row.value.left() - spacing;
    row.bar = QRectF(barLeft, top + (height - barHeight) / 2, std::max(0.0, barRight - barLeft), barHeight);
    return row;
}

SidebarHostStatsContent::Layout SidebarHostStatsContent::layout(double width) const {
    Layout out;
    const QFontMetricsF title(titleFont());
    const double headerHeight = std::max(title.height(), CPUSparkline::height);
    out.header = QRectF(padding, padding, width - 2 * padding, headerHeight);
    out.title = QRectF(padding, padding + (headerHeight - title.height()) / 2, title.horizontalAdvance(kTitle),
                       title.height());
    double trailing = out.header.right();
    if (m_figures.cpuHistory.size() >= 2) {
        out.sparkline = QRectF(trailing - CPUSparkline::width, padding + (headerHeight - CPUSparkline::height) / 2,
                               CPUSparkline::width, CPUSparkline::height);
        trailing = out.sparkline->left() - spacing;
    }
    if (const auto count = Logic::processText(m_figures.processCount)) {
        const QFontMetricsF metrics(countFont());
        const double countWidth = metrics.horizontalAdvance(*count);
        out.processCount = QRectF(trailing - countWidth, padding + (headerHeight - metrics.height()) / 2, countWidth,
                                  metrics.height());
    }
    out.cpu = rowLayout(out.header.bottom() + spacing, width, Logic::cpuText(m_figures.cpuPercent));
    out.ram = rowLayout(out.cpu.row.bottom() + spacing, width, Logic::ramText(m_figures.footprintBytes));
    out.height = out.ram.row.bottom() + padding;
    return out;
}

QRectF SidebarHostStatsContent::cpuFill(double width) const {
    const QRectF bar = layout(width).cpu.bar;
    return QRectF(bar.topLeft(), QSizeF(std::min(bar.width(), Logic::fillWidth(m_cpuFill.value(), bar.width())),
                                        bar.height()));
}

QRectF SidebarHostStatsContent::ramFill(double width) const {
    const QRectF bar = layout(width).ram.bar;
    return QRectF(bar.topLeft(), QSizeF(std::min(bar.width(), Logic::fillWidth(m_ramFill.value(), bar.width())),
                                        bar.height()));
}

SidebarHostStatsContent::DrawnFills SidebarHostStatsContent::fillWidths() const {
    const double w = width();
    return {cpuFill(w).width(), ramFill(w).width()};
}

// A spring's tail moves the bars by fractions of a pixel for many frames: a step is drawn once a
// bar has moved visibly since the last drawing, and the rest when both have come to rest.
void SidebarHostStatsContent::followFills() {
    const DrawnFills now = fillWidths();
    const double moved = std::max(std::abs(now.cpu - m_drawnFills.cpu), std::abs(now.ram - m_drawnFills.ram));
    const bool resting = !m_cpuFill.isMoving() && !m_ramFill.isMoving();
    if (moved >= visibleFillStep || (resting && moved > 0))
        update();
}

QSize SidebarHostStatsContent::sizeHint() const {
    return {240, int(std::ceil(layout(240).height))};
}

QSize SidebarHostStatsContent::minimumSizeHint() const {
    return {160, int(std::ceil(layout(160).height))};
}

void SidebarHostStatsContent::paintRow(QPainter& painter, const StatRowLayout& row, const QString& label,
                                       double fillPercent, const Color& tint, const QString& value) const {
    painter.setFont(labelFont());
    painter.setPen(withOpacity(m_theme.foreground, 0.55));
    painter.drawText(row.label, Qt::AlignLeft | Qt::AlignVCenter, label);

    const double radius = row.bar.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(neutral(m_theme, m_theme.isDark ? 0.08 : 0.07));
    painter.drawRoundedRect(row.bar, radius, radius);
    const QRectF fill(row.bar.topLeft(),
                      QSizeF(std::min(row.bar.width(), Logic::fillWidth(fillPercent, row.bar.width())),
                             row.bar.height()));
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, withOpacity(tint, 0.65));
    gradient.setColorAt(1, tint.toQColor());
    painter.setBrush(gradient);
    painter.drawRoundedRect(fill, radius, radius);

    painter.setFont(valueFont());
    painter.setPen(m_theme.foreground.toQColor());
    painter.drawText(row.value, Qt::AlignRight | Qt::AlignVCenter, value);
}

void SidebarHostStatsContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const Layout at = layout(w);
    SidebarStatsCardChrome::paint(painter, QRectF(0, 0, w, at.height), m_theme);

    painter.setFont(titleFont());
    painter.setPen(withOpacity(m_theme.foreground, 0.35));
    painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter, kTitle);
    if (at.processCount) {
        painter.setFont(countFont());
        painter.drawText(*at.processCount, Qt::AlignLeft | Qt::AlignVCenter, *Logic::processText(m_figures.processCount));
    }
    if (at.sparkline)
        CPUSparkline::paint(painter, *at.sparkline, m_figures.cpuHistory, m_theme);

    m_drawnFills = fillWidths();
    paintRow(painter, at.cpu, QStringLiteral("CPU"), m_cpuFill.value(),
             Logic::color(Logic::cpuTint(m_figures.cpuPercent), m_theme), Logic::cpuText(m_figures.cpuPercent));
    paintRow(painter, at.ram, QStringLiteral("RAM"), m_ramFill.value(), m_theme.accent,
             Logic::ramText(m_figures.footprintBytes));
}

// Each part has its own help text, as each carries its own in the card's design.
bool SidebarHostStatsContent::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const Layout at = layout(width());
    QString text;
    if (at.processCount && at.processCount->contains(help->pos()))
        text = Logic::processHelp();
    else if (at.cpu.row.contains(help->pos()))
        text = Logic::cpuHelp();
    else if (at.ram.row.contains(help->pos()))
        text = Logic::ramHelp(m_figures.physicalMemoryBytes);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, this);
    return true;
}

} // namespace kelvra

#include "moc_SidebarHostStatsContent.cpp"
