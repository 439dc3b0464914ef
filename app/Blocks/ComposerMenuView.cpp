#include "Blocks/ComposerMenuView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

namespace {

constexpr double kHeaderFontSize = 9.5;
constexpr double kHeaderInsetX = 14, kHeaderTop = 8, kHeaderBottom = 4;
constexpr double kRowOuterInsetX = 4, kRowInsetX = 10, kRowInsetY = 5, kRowSpacing = 1, kBottomSpace = 6;
constexpr double kPartSpacing = 8, kIconBox = 14, kMinimumGap = 8;
constexpr double kBadgeFontSize = 9, kBadgeInsetX = 6, kBadgeInsetY = 2;

QFont nameFont(double fontSize) { return DesignPaint::font(std::max(fontSize - 1, 11.0), QFont::DemiBold, true); }
QFont smallFont(double fontSize, bool monospaced) {
    return DesignPaint::font(std::max(fontSize - 3, 9.0), QFont::Normal, monospaced);
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

} // namespace

ComposerMenuView::ComposerMenuView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void ComposerMenuView::apply(const ComposerMenu& menu, const Theme& theme, double fontSize) {
    const bool resized = menu.rows.size() != m_menu.rows.size() || fontSize != m_fontSize;
    m_menu = menu;
    m_theme = theme;
    m_fontSize = fontSize;
    if (resized)
        updateGeometry();
    update();
}

double ComposerMenuView::headerHeight() const {
    return kHeaderTop + QFontMetricsF(DesignPaint::font(kHeaderFontSize, QFont::Normal, true)).height() + kHeaderBottom;
}

double ComposerMenuView::rowHeight() const {
    const double content = std::max({QFontMetricsF(nameFont(m_fontSize)).height(),
                                     QFontMetricsF(smallFont(m_fontSize, false)).height(),
                                     QFontMetricsF(DesignPaint::font(kBadgeFontSize, QFont::Normal, true)).height()
                                         + 2 * kBadgeInsetY,
                                     kIconBox});
    return std::ceil(content + 2 * kRowInsetY);
}

std::vector<QRectF> ComposerMenuView::rowRects() const {
    std::vector<QRectF> rects;
    double y = headerHeight() + kRowSpacing;
    for (std::size_t index = 0; index < m_menu.rows.size(); ++index) {
        rects.emplace_back(kRowOuterInsetX, y, width() - 2 * kRowOuterInsetX, rowHeight());
        y += rowHeight() + kRowSpacing;
    }
    return rects;
}

QSize ComposerMenuView::sizeHint() const {
    double height = headerHeight();
    if (!m_menu.rows.empty())
        height += double(m_menu.rows.size()) * (rowHeight() + kRowSpacing) + kBottomSpace;
    return {200, int(std::ceil(height))};
}

void ComposerMenuView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const auto rects = rowRects();
    for (std::size_t index = 0; index < rects.size(); ++index) {
        if (rects[index].contains(event->position())) {
            event->accept();
            onPick(index);
            return;
        }
    }
}

void ComposerMenuView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor faint = DesignPaint::withOpacity(m_theme.foreground, 0.35);

    const QFont headerFont = DesignPaint::font(kHeaderFontSize, QFont::Normal, true);
    painter.setFont(headerFont);
    painter.setPen(faint);
    const QRectF header(kHeaderInsetX, kHeaderTop, width() - 2 * kHeaderInsetX, QFontMetricsF(headerFont).height());
    const QFontMetricsF headerMetrics(headerFont);
    const QString hint = qs(m_menu.hint);
    const double hintWidth = std::min(headerMetrics.horizontalAdvance(hint), header.width());
    painter.drawText(header.adjusted(header.width() - hintWidth, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                     headerMetrics.elidedText(hint, Qt::ElideRight, hintWidth));
    painter.drawText(header.adjusted(0, 0, -hintWidth - kMinimumGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     headerMetrics.elidedText(qs(m_menu.title), Qt::ElideRight,
                                              std::max(0.0, header.width() - hintWidth - kMinimumGap)));

    const QFont name = nameFont(m_fontSize);
    const QFont hintFont = smallFont(m_fontSize, true);
    const QFont badgeFont = DesignPaint::font(kBadgeFontSize, QFont::Normal, true);
    const auto rects = rowRects();
    for (std::size_t index = 0; index < rects.size(); ++index) {
        const ComposerMenuRow& row = m_menu.rows[index];
        const QRectF frame = rects[index];
        const bool highlighted = m_menu.selectionIndex >= 0 && std::size_t(m_menu.selectionIndex) == index;
        if (highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(DesignPaint::withOpacity(m_theme.accent, 0.14));
            painter.drawRoundedRect(frame, 8, 8);
            painter.setBrush(m_theme.accent.toQColor());
            painter.drawRoundedRect(QRectF(frame.left() + 3, frame.center().y() - 7, 2, 14), 1, 1);
        }
        double x = frame.left() + kRowInsetX;
        double right = frame.right() - kRowInsetX;
        const double centerY = frame.center().y();

        // The badge keeps its width; the rest share what is left.
        const QFontMetricsF badgeMetrics(badgeFont);
        const QString badge = qs(row.badge);
        const QSizeF badgeSize(badgeMetrics.horizontalAdvance(badge) + 2 * kBadgeInsetX,
                               badgeMetrics.height() + 2 * kBadgeInsetY);
        const QRectF badgeRect(right - badgeSize.width(), centerY - badgeSize.height() / 2, badgeSize.width(),
                               badgeSize.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(DesignPaint::withOpacity(m_theme.background, 0.45));
        painter.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
        painter.setFont(badgeFont);
        painter.setPen(faint);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
        right = badgeRect.left() - kMinimumGap;

        if (row.icon) {
            const QColor iconColor = highlighted ? m_theme.accent.toQColor() : faint;
            SymbolIcon::paint(painter, QRectF(x, centerY - kIconBox / 2, kIconBox, kIconBox), qs(*row.icon),
                              std::max(m_fontSize - 4, 9.0), iconColor);
            x += kIconBox + kPartSpacing;
        }

        const auto drawPart = [&](const QString& text, const QFont& font, const QColor& color, Qt::TextElideMode mode,
                                  bool last) {
            const QFontMetricsF metrics(font);
            const double available = std::max(0.0, right - x);
            if (available <= 0)
                return;
            const double want = metrics.horizontalAdvance(text);
            const double width = std::min(want, available);
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QRectF(x, frame.top(), width + 1, frame.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, mode, width + 0.5));
            x += width + (last ? 0 : kPartSpacing);
        };
        drawPart(qs(row.name), name, highlighted ? m_theme.accent.toQColor() : m_theme.foreground.toQColor(),
                 Qt::ElideRight, false);
        if (row.argumentHint)
            drawPart(qs(*row.argumentHint), hintFont, faint, Qt::ElideRight, false);
        if (row.secondary)
            drawPart(qs(*row.secondary), smallFont(m_fontSize, row.secondaryElidesAtHead),
                     DesignPaint::withOpacity(m_theme.foreground, 0.55),
                     row.secondaryElidesAtHead ? Qt::ElideLeft : Qt::ElideRight, true);
    }
}

} // namespace kelvra

#include "moc_ComposerMenuView.cpp"
