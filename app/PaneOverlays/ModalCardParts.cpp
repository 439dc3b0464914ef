#include "PaneOverlays/ModalCardParts.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>

#include "DesignSystem/ShadowCache.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra::ModalCardParts {

using namespace DesignPaint;

namespace {

constexpr double glowSide = 74;
constexpr double discSide = 58;
constexpr double badgeSide = 18;

class MedallionView final : public QWidget {
public:
    MedallionView(Medallion look, double paddingTop, double paddingBottom)
        : m_look(std::move(look)), m_paddingTop(paddingTop) {
        setFixedHeight(int(paddingTop + glowSide + paddingBottom));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, m_paddingTop + glowSide / 2);
        const auto square = [&](double side, QPointF at) {
            return QRectF(at.x() - side / 2, at.y() - side / 2, side, side);
        };
        ShadowCache& shadows = ShadowCache::instance();
        shadows.drawRoundedRect(painter, square(glowSide, centre), glowSide / 2,
                                {withOpacity(m_look.tint, m_look.glowOpacity), 14, {}});

        const QRectF disc = square(discSide, centre);
        shadows.drawRoundedRect(painter, disc, discSide / 2, {withOpacity(m_look.tint, 0.35), 18, {0, 4}});
        painter.setPen(Qt::NoPen);
        painter.setBrush(neutral(m_look.theme, 0.04));
        painter.drawEllipse(disc);
        SymbolIcon::paint(painter, disc, m_look.symbol, m_look.symbolPoints, m_look.tint.toQColor());
        strokeInside(painter, disc, discSide / 2, 1, vertical(disc, m_look.theme.rimStroke(1)));

        const QRectF badge = square(badgeSide, centre + QPointF(21, -21));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.tint.toQColor());
        painter.drawEllipse(badge);
        strokeInside(painter, badge, badgeSide / 2, 1, QColor(255, 255, 255, 64));
        SymbolIcon::paint(painter, badge, m_look.badgeSymbol, 10, Qt::white);
    }

private:
    Medallion m_look;
    double m_paddingTop;
};

} // namespace

QWidget* medallion(const Medallion& look, double paddingTop, double paddingBottom) {
    return new MedallionView(look, paddingTop, paddingBottom);
}

void paintHeadGlow(QPainter& painter, double width, const Color& tint, double opacity, double radius,
                   double height) {
    QRadialGradient gradient(QPointF(width / 2, 0), radius);
    gradient.setColorAt(0, withOpacity(tint, opacity));
    gradient.setColorAt(1, withOpacity(tint, 0));
    painter.fillRect(QRectF(0, 0, width, height), gradient);
}

CardBody::CardBody(int width, HeadGlow glow, std::function<void(QPainter&)> underlay)
    : m_glow(glow), m_underlay(std::move(underlay)) {
    setFixedWidth(width);
}

void CardBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintHeadGlow(painter, width(), m_glow.tint, m_glow.opacity, m_glow.radius, m_glow.height);
    if (m_underlay)
        m_underlay(painter);
}

QColor hairline(const Theme& theme) { return theme.isDark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 20); }

FooterBand::FooterBand(Theme theme, QWidget* parent) : QWidget(parent), m_theme(std::move(theme)) {}

void FooterBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), neutral(m_theme, 0.04 * 0.45));
    painter.fillRect(QRectF(0, 0, width(), 1), hairline(m_theme));
}

namespace {
constexpr double boxSide = 12;
constexpr double boxGap = 6;
QFont checkboxFont() { return font(10.5, QFont::Normal); }
} // namespace

CardCheckbox::CardCheckbox(const QString& text, Theme theme, QWidget* parent)
    : QAbstractButton(parent), m_theme(std::move(theme)) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize CardCheckbox::sizeHint() const {
    const QSizeF textSize = QFontMetricsF(checkboxFont()).size(Qt::TextSingleLine, text());
    return QSize(int(std::ceil(boxSide + boxGap + textSize.width())), int(std::ceil(std::max(boxSide, textSize.height()))));
}

void CardCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, (height() - boxSide) / 2, boxSide, boxSide);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.accent.toQColor());
        painter.drawRoundedRect(box, 3, 3);
        QPen tick(m_theme.accent.luminanceContrastingText().toQColor(), 1.6);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(3, 6.2), box.topLeft() + QPointF(5.2, 8.5),
                                       box.topLeft() + QPointF(9, 3.8)});
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(neutral(m_theme, 0.06));
        painter.drawRoundedRect(box, 3, 3);
        strokeInside(painter, box, 3, 1, neutral(m_theme, 0.25));
    }
    painter.setFont(checkboxFont());
    painter.setPen(withOpacity(m_theme.foreground, 0.35));
    painter.drawText(QRectF(boxSide + boxGap, 0, width() - boxSide - boxGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

ShownKeyMonitor::ShownKeyMonitor(QWidget* card, KeyMonitor::Handler handler)
    : QObject(card), m_handler(std::move(handler)) {
    card->installEventFilter(this);
    if (card->isVisible())
        m_monitor = std::make_unique<KeyMonitor>(m_handler);
}

bool ShownKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && !m_monitor)
        m_monitor = std::make_unique<KeyMonitor>(m_handler);
    else if (event->type() == QEvent::Hide)
        m_monitor.reset();
    return QObject::eventFilter(watched, event);
}

QWidget* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    return result;
}

} // namespace kelvra::ModalCardParts
