#include "AppLockViews/AppLockGlyph.h"

#include <QPainter>

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

// The glow's blur and the badge's shadow reach past the glow circle.
constexpr double kBleed = 24;

} // namespace

AppLockGlyph::AppLockGlyph(Theme theme, QString symbol, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_symbol(std::move(symbol)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void AppLockGlyph::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

QSize AppLockGlyph::sizeHint() const {
    const int side = int(glowDiameter + 2 * kBleed);
    return {side, side};
}

void AppLockGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const auto circle = [&](double diameter) {
        return QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    };
    ShadowCache::instance().drawRoundedRect(painter, circle(glowDiameter), glowDiameter / 2,
                                            {withOpacity(m_theme.accent, 0.10), 18, QPointF()});

    const QRectF badge = circle(badgeDiameter);
    ShadowCache::instance().drawRoundedRect(painter, badge, badgeDiameter / 2,
                                            {withOpacity(m_theme.accent, 0.35), 24, QPointF(0, 6)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(neutral(m_theme, 0.04));
    painter.drawEllipse(badge);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(vertical(badge, m_theme.rimStroke(1))), 1));
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));

    SymbolIcon::paint(painter, badge, m_symbol, 30, m_theme.accent.toQColor());
}

} // namespace kelvra

#include "moc_AppLockGlyph.cpp"
