#include "PaneViews/CardTransition.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DesignSystem/DS.h"

namespace kelvra {

namespace {

QRect interpolated(const QRect& from, const QRect& to, double progress) {
    const auto at = [&](int a, int b) { return int(std::lround(a + (b - a) * progress)); };
    const int left = at(from.left(), to.left());
    const int top = at(from.top(), to.top());
    return QRect(left, top, std::max(0, at(from.right() + 1, to.right() + 1) - left),
                 std::max(0, at(from.bottom() + 1, to.bottom() + 1) - top));
}

} // namespace

CardTransition::CardTransition(Direction direction, QPixmap picture, const QRect& geometry, QWidget* card,
                               QWidget* parent)
    : QWidget(parent), m_direction(direction), m_picture(std::move(picture)), m_card(card), m_from(geometry),
      m_to(geometry) {
    start();
}

CardTransition::CardTransition(QPixmap before, const QRect& from, QWidget* card, QWidget* parent)
    : QWidget(parent), m_direction(Direction::moving), m_picture(pictureOf(card)), m_card(card),
      m_before(std::move(before)), m_from(from), m_to(card->mapTo(parent, QPoint(0, 0)), card->size()) {
    start();
}

CardTransition::~CardTransition() {
    unveil();
}

QPixmap CardTransition::pictureOf(QWidget* card) {
    const double dpr = card->devicePixelRatioF();
    QPixmap picture(card->size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    // A card still veiled by an earlier transition is pictured as it looks without the veil.
    QGraphicsEffect* veil = card->graphicsEffect();
    const bool veiled = veil && veil->isEnabled();
    if (veiled)
        veil->setEnabled(false);
    card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    if (veiled)
        veil->setEnabled(true);
    return picture;
}

void CardTransition::veil() {
    // Made invisible rather than hidden: a hidden widget loses the keyboard to the next one in
    // the chain (another pane, the sidebar) and cannot take it, so keys typed while the cards
    // re-flow would reach the wrong place or none.
    auto* effect = new QGraphicsOpacityEffect(m_card);
    effect->setOpacity(0);
    m_card->setGraphicsEffect(effect);
    m_veil = effect;
}

void CardTransition::unveil() {
    // A later transition of the same card has put its own veil in place of this one.
    if (m_card && m_veil && m_card->graphicsEffect() == m_veil.data())
        m_card->setGraphicsEffect(nullptr);
}

void CardTransition::start() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(m_from);
    if (m_card && m_direction != Direction::leaving)
        veil();
    const Spring& spring = DS::structural();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(spring.durationMs());
    m_animation.setEasingCurve(spring.easingCurve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &CardTransition::step);
    connect(&m_animation, &QVariantAnimation::finished, this, &CardTransition::finish);
    show();
    m_animation.start();
}

void CardTransition::step() {
    if (m_direction == Direction::moving)
        setGeometry(interpolated(m_from, m_to, m_animation.currentValue().toDouble()));
    update();
}

void CardTransition::finish() {
    unveil();
    hide();
    deleteLater();
}

void CardTransition::paintEvent(QPaintEvent*) {
    const double progress = m_animation.currentValue().toDouble();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_direction == Direction::moving) {
        // The new picture fades in over the old one, so the card never turns see-through.
        painter.drawPixmap(rect(), m_before);
        painter.setOpacity(std::clamp(progress, 0.0, 1.0));
        painter.drawPixmap(rect(), m_picture);
        return;
    }
    const bool entering = m_direction == Direction::entering;
    const double opacity = std::clamp(entering ? progress : 1.0 - progress, 0.0, 1.0);
    const double scale =
        entering ? enteringScale + (1.0 - enteringScale) * progress : 1.0 - (1.0 - leavingScale) * progress;
    painter.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace kelvra

#include "moc_CardTransition.cpp"
