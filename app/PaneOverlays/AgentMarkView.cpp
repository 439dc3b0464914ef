#include "PaneOverlays/AgentMarkView.h"

#include <QPainter>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SVGPathShape.h"

namespace kelvra {

AgentMarkView::AgentMarkView(CLIAgent agent, Theme theme, double size, QWidget* parent)
    : QWidget(parent), m_agent(agent), m_theme(std::move(theme)) {
    const int side = int(std::lround(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

std::optional<Color> AgentMarkView::logoColor(CLIAgent agent, const Theme& theme) {
    if (!agent.brandPathData())
        return std::nullopt;
    switch (agent) {
    case CLIAgent::claude:
        return Color::fromRgba(0xD97757FF);
    case CLIAgent::gemini:
        return Color::fromRgba(0x4285F4FF);
    default:
        return theme.foreground;
    }
}

QFont AgentMarkView::initialFont(double size) { return DesignPaint::font(size * 0.55, QFont::Bold); }

void AgentMarkView::paint(QPainter& painter, const QRectF& rect, CLIAgent agent, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (const auto data = agent.brandPathData()) {
        QPainterPath outline = SVGPathShape(std::string(*data)).path(rect);
        outline.setFillRule(Qt::WindingFill);
        painter.setBrush(logoColor(agent, theme)->toQColor());
        painter.drawPath(outline);
    } else {
        const Color brand = agent.brandColor();
        painter.setBrush(brand.toQColor());
        painter.drawEllipse(rect);
        const QString name = QString::fromUtf8(agent.displayName().data(), qsizetype(agent.displayName().size()));
        painter.setFont(initialFont(rect.width()));
        painter.setPen(brand.luminanceContrastingText().toQColor());
        painter.drawText(rect, Qt::AlignCenter, name.left(1));
    }
    painter.restore();
}

void AgentMarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_agent, m_theme);
}

} // namespace kelvra
