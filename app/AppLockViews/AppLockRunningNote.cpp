#include "AppLockViews/AppLockRunningNote.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/ShadowCache.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kDot = 5;
constexpr double kDotGap = 6;
// Room for the dot's glow at the row's ends.
constexpr double kGlowBleed = 4;

QFont noteFont() {
    return font(10, QFont::Normal, /*monospaced=*/true);
}

} // namespace

AppLockRunningNote::AppLockRunningNote(Theme theme, QWidget* parent) : QWidget(parent), m_theme(std::move(theme)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text());
}

QString AppLockRunningNote::text() {
    return QStringLiteral("// agents & terminal sessions keep running while locked");
}

QSize AppLockRunningNote::sizeHint() const {
    const QFontMetricsF metrics(noteFont());
    return {int(std::ceil(2 * kGlowBleed + kDot + kDotGap + metrics.horizontalAdvance(text()))),
            int(std::ceil(std::max(metrics.height(), kDot + 2 * kGlowBleed)))};
}

void AppLockRunningNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(noteFont());
    const double rowWidth = kDot + kDotGap + metrics.horizontalAdvance(text());
    const double left = (width() - rowWidth) / 2;
    const QRectF dot(left, (height() - kDot) / 2, kDot, kDot);
    const Color green = m_theme.ansiNormal[2];
    ShadowCache::instance().drawRoundedRect(painter, dot, kDot / 2, {withOpacity(green, 0.6), 3, QPointF()});
    painter.setPen(Qt::NoPen);
    painter.setBrush(green.toQColor());
    painter.drawEllipse(dot);
    painter.setFont(noteFont());
    painter.setPen(withOpacity(m_theme.foreground, 0.35));
    painter.drawText(QRectF(dot.right() + kDotGap, 0, width() - dot.right() - kDotGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

} // namespace kelvra

#include "moc_AppLockRunningNote.cpp"
