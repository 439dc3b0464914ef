#include "DesignSystem/DropSignalOverlay.h"

#include <QFontMetricsF>
#include <QPainter>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr int fadeMs = 180;

QFont titleFont(bool compact) {
    return compact ? DesignPaint::font(11.5, QFont::DemiBold) : DesignPaint::font(13.5, QFont::Bold);
}

QFont subtitleFont() {
    return DesignPaint::font(10.5, QFont::Normal, true);
}

} // namespace

DropSignalOverlay::DropSignalOverlay(Content content, QWidget* parent) : QWidget(parent), m_content(std::move(content)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fadeAnimation.setDuration(fadeMs);
    m_fadeAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fade = value.toDouble();
        update();
    });
    connect(&m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_fade <= 0)
            hide();
    });
}

void DropSignalOverlay::fadeIn() {
    show();
    raise();
    m_fadeAnimation.stop();
    m_fadeAnimation.setStartValue(m_fade);
    m_fadeAnimation.setEndValue(1.0);
    m_fadeAnimation.start();
}

void DropSignalOverlay::fadeOut() {
    m_fadeAnimation.stop();
    m_fadeAnimation.setStartValue(m_fade);
    m_fadeAnimation.setEndValue(0.0);
    m_fadeAnimation.start();
}

bool DropSignalOverlay::showsSubtitle(const Content& content) {
    return !content.compact && content.subtitle && !content.subtitle->isEmpty();
}

DropSignalOverlay::PillLayout DropSignalOverlay::pillLayout(const Content& content, const QRectF& bounds) {
    const bool compact = content.compact;
    const double spacing = compact ? 8 : 12;
    const double tile = compact ? 22 : 34;
    const double padX = compact ? 10 : 16, padY = compact ? 5 : 12;
    const QFontMetricsF titleMetrics(titleFont(compact));
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const bool subtitle = showsSubtitle(content);
    // The pill keeps 12 points clear of the overlay's sides; long lines are cut to fit.
    const double maxText = std::max(0.0, bounds.width() - 2 * 12 - 2 * padX - tile - spacing);
    double textWidth = titleMetrics.horizontalAdvance(content.title);
    double textHeight = titleMetrics.height();
    if (subtitle) {
        textWidth = std::max(textWidth, subtitleMetrics.horizontalAdvance(*content.subtitle));
        textHeight += 2 + subtitleMetrics.height();
    }
    textWidth = std::min(textWidth, maxText);
    const double rowHeight = std::max(tile, textHeight);
    const QSizeF pillSize(padX + tile + spacing + textWidth + padX, padY + rowHeight + padY);
    PillLayout layout;
    layout.pill = QRectF(bounds.center().x() - pillSize.width() / 2, bounds.center().y() - pillSize.height() / 2,
                         pillSize.width(), pillSize.height());
    const double rowTop = layout.pill.top() + padY;
    layout.iconTile = QRectF(layout.pill.left() + padX, rowTop + (rowHeight - tile) / 2, tile, tile);
    const double textLeft = layout.iconTile.right() + spacing;
    const double textTop = rowTop + (rowHeight - textHeight) / 2;
    layout.title = QRectF(textLeft, textTop, textWidth, titleMetrics.height());
    if (subtitle)
        layout.subtitle = QRectF(textLeft, layout.title.bottom() + 2, textWidth, subtitleMetrics.height());
    return layout;
}

void DropSignalOverlay::paint(QPainter& painter, const QRectF& bounds, const Content& content) {
    const Theme& theme = content.theme;
    const double radius = content.cornerRadius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.background, content.compact ? 0.25 : 0.45));
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setBrush(withOpacity(content.tint, 0.07));
    painter.drawRoundedRect(bounds, radius, radius);

    // The dashed border glows in its own colour.
    const QRectF dashed = bounds.adjusted(1, 1, -1, -1).adjusted(0.75, 0.75, -0.75, -0.75);
    QPen pen(withOpacity(content.tint, 0.9), 1.5);
    pen.setDashPattern({7 / 1.5, 5 / 1.5});
    pen.setDashOffset(0);
    {
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage border((bounds.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        border.setDevicePixelRatio(dpr);
        border.fill(Qt::transparent);
        QPainter p(&border);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        p.drawRoundedRect(dashed.translated(-bounds.topLeft()), radius - 1.75, radius - 1.75);
        p.end();
        const QString key = QStringLiteral("dash:%1x%2:%3").arg(bounds.width()).arg(bounds.height()).arg(radius);
        ShadowCache::instance().drawImageGlow(painter, border, bounds.topLeft(), key,
                                              {withOpacity(content.tint, 0.45), 8, QPointF(0, 0)});
        painter.drawImage(bounds.topLeft(), border);
    }

    const PillLayout layout = pillLayout(content, bounds);
    ShadowCache::instance().drawRoundedRect(painter, layout.pill, 12,
                                            {withOpacity(content.tint, 0.25), 12, QPointF(0, 3)});
    GlassPanel::paintBackground(painter, layout.pill, theme, 12);

    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(content.tint, 0.16));
    painter.drawRoundedRect(layout.iconTile, 6, 6);
    strokeInside(painter, layout.iconTile, 6, 1, withOpacity(content.tint, 0.4));
    SymbolIcon::paint(painter, layout.iconTile, content.icon, content.compact ? 11 : 15, content.tint.toQColor());

    const QFont title = titleFont(content.compact);
    painter.setFont(title);
    painter.setPen(theme.foreground.toQColor());
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(title).elidedText(content.title, Qt::ElideRight, layout.title.width()));
    if (layout.subtitle) {
        painter.setFont(subtitleFont());
        painter.setPen(withOpacity(theme.foreground, 0.35));
        painter.drawText(*layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(subtitleFont())
                             .elidedText(*content.subtitle, Qt::ElideMiddle, layout.subtitle->width()));
    }
    GlassPanel::paintRim(painter, layout.pill, theme, 12, 1);
    painter.restore();
}

void DropSignalOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_fade);
    paint(painter, QRectF(rect()), m_content);
}

} // namespace kelvra

#include "moc_DropSignalOverlay.cpp"
