#pragma once

#include <QWidget>

#include <optional>

#include "DesignSystem/SpringValue.h"
#include "SidebarViews/HostStatsCardLogic.h"
#include "Theme/Theme.h"

namespace kelvra {

// The host statistics card drawn from plain figures: the "APP FOOTPRINT" header with the process
// count and the CPU sparkline, then the CPU and RAM rows, each a label, a bar and a value, inside
// the statistics card chrome. Calls no model operation.
class SidebarHostStatsContent final : public QWidget {
    Q_OBJECT

public:
    explicit SidebarHostStatsContent(Theme theme, QWidget* parent = nullptr);

    void setFigures(HostStatsFigures figures);
    const HostStatsFigures& figures() const { return m_figures; }
    void setTheme(Theme theme);
    // Bars jump to their figures (first show, pictures in tests).
    void finishAnimations();
    bool isMoving() const { return m_cpuFill.isMoving() || m_ramFill.isMoving(); }

    static constexpr double padding = 10;
    static constexpr double spacing = 8;
    static constexpr double labelWidth = 26;
    static constexpr double valueMinWidth = 46;
    static constexpr double barHeight = 4;
    // The least move of a bar's fill, in points, that a moving spring draws.
    static constexpr double visibleFillStep = 0.25;

    // Where everything sits for a card `width` points wide.
    struct StatRowLayout {
        QRectF row;
        QRectF label;
        QRectF bar;
        QRectF value;
    };
    struct Layout {
        QRectF header;
        QRectF title;
        std::optional<QRectF> processCount;
        std::optional<QRectF> sparkline;
        StatRowLayout cpu;
        StatRowLayout ram;
        double height = 0;
    };
    Layout layout(double width) const;
    // The drawn fill of a row's bar, at the animated fill percent.
    QRectF cpuFill(double width) const;
    QRectF ramFill(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct DrawnFills {
        double cpu = -1;
        double ram = -1;
    };
    DrawnFills fillWidths() const;
    void followFills();
    StatRowLayout rowLayout(double top, double width, const QString& value) const;
    void paintRow(QPainter& painter, const StatRowLayout& row, const QString& label, double fillPercent,
                  const Color& tint, const QString& value) const;

    Theme m_theme;
    HostStatsFigures m_figures;
    SpringValue m_cpuFill;
    SpringValue m_ramFill;
    // The fills' widths as last painted.
    DrawnFills m_drawnFills;
};

} // namespace kelvra
