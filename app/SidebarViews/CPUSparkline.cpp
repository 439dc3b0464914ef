#include "SidebarViews/CPUSparkline.h"

#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/DesignPaint.h"
#include "SidebarViews/HostStatsCardLogic.h"

namespace kelvra::CPUSparkline {

void paint(QPainter& painter, const QRectF& canvas, const std::vector<double>& samples, const Theme& theme) {
    const auto points = HostStatsCardLogic::sparklinePoints(samples, canvas.size());
    if (points.empty())
        return;
    QPainterPath path(points.front() + canvas.topLeft());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i] + canvas.topLeft());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(DesignPaint::withOpacity(theme.accent, 0.8), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace kelvra::CPUSparkline
