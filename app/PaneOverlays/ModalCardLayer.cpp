#include "PaneOverlays/ModalCardLayer.h"

#include <QMouseEvent>
#include <QPainter>

#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/Presence.h"
#include "PaneOverlays/ClosePaneConfirmationView.h"
#include "PaneOverlays/OpenLinkDialogView.h"

namespace kelvra {

namespace {

constexpr int fadeMilliseconds = 250;
constexpr double enteringScale = 0.94;
constexpr double leavingScale = 0.97;

// A leaving card's picture fading out while it shrinks about its centre; deletes itself when done.
class LeavingPicture final : public QWidget {
public:
    LeavingPicture(QPixmap picture, const QRect& geometry, QWidget* parent)
        : QWidget(parent), m_picture(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(geometry);
        m_animation.setDuration(fadeMilliseconds);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(&m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        show();
        raise();
        m_animation.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double progress = m_animation.currentValue().toDouble();
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(1 - progress);
        const double scale = 1 + (leavingScale - 1) * progress;
        painter.translate(rect().center());
        painter.scale(scale, scale);
        painter.translate(-rect().center());
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    QVariantAnimation m_animation;
};

} // namespace

ModalCardLayer::ModalCardLayer(AppModel& app, Kind kind, QWidget* window)
    : QWidget(window), m_app(app), m_kind(kind) {
    setGeometry(window->rect());
    window->installEventFilter(this);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_fade.direction() == QAbstractAnimation::Backward && !m_card)
            hide();
    });
    if (kind == Kind::openLink)
        connect(&m_app, &AppModel::pendingLinkOpenChanged, this, &ModalCardLayer::refresh);
    else
        connect(&m_app, &AppModel::pendingPaneCloseChanged, this, &ModalCardLayer::refresh);
    hide();
    refresh();
}

std::optional<Uuid> ModalCardLayer::requestID() const {
    if (m_kind == Kind::openLink)
        return m_app.pendingLinkOpen() ? std::optional(m_app.pendingLinkOpen()->id) : std::nullopt;
    return m_app.pendingPaneClose() ? std::optional(m_app.pendingPaneClose()->id) : std::nullopt;
}

QWidget* ModalCardLayer::makeCard() {
    if (m_kind == Kind::openLink)
        return new OpenLinkDialogView(m_app, *m_app.pendingLinkOpen(), m_app.lastLinkOpenTarget(), this);
    return new ClosePaneConfirmationView(m_app, *m_app.pendingPaneClose(), this);
}

void ModalCardLayer::refresh() {
    const std::optional<Uuid> request = requestID();
    if (request == m_shownRequest && (m_card || !request))
        return;
    dropCard();
    m_shownRequest = request;
    if (!request) {
        m_fade.setDirection(QAbstractAnimation::Backward);
        if (m_fade.state() != QAbstractAnimation::Running)
            m_fade.start();
        return;
    }
    show();
    raise();
    if (m_fade.direction() != QAbstractAnimation::Forward || m_fade.currentTime() < m_fade.duration()) {
        m_fade.setDirection(QAbstractAnimation::Forward);
        if (m_fade.state() != QAbstractAnimation::Running)
            m_fade.start();
    }
    m_card = makeCard();
    m_card->adjustSize();
    placeCard();
    auto* presence = new Presence(m_card, enteringScale);
    presence->setShownNow(false);
    m_card->show();
    presence->setShown(true, DS::structural());
}

void ModalCardLayer::dropCard() {
    if (!m_card)
        return;
    // The picture leaves; the card, and with it its key monitor, goes now.
    if (isVisible() && m_card->isVisible())
        new LeavingPicture(m_card->grab(), m_card->geometry(), this);
    delete m_card;
}

void ModalCardLayer::placeCard() {
    if (!m_card)
        return;
    const QSize size = m_card->sizeHint().expandedTo(m_card->size());
    m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

double ModalCardLayer::backdropOpacity() const {
    const double strength = m_app.theme().isDark ? 0.45 : 0.2;
    return strength * m_fade.currentValue().toDouble();
}

void ModalCardLayer::cancel() {
    if (m_kind == Kind::openLink)
        m_app.setPendingLinkOpen(std::nullopt);
    else
        m_app.setPendingPaneClose(std::nullopt);
}

bool ModalCardLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalCardLayer::mousePressEvent(QMouseEvent* event) {
    // Clicks on the card that its controls leave alone reach the layer too: only the backdrop cancels.
    const GlassPanel* panel = m_card ? m_card->findChild<GlassPanel*>() : nullptr;
    const QRectF shown = panel ? QRectF(panel->mapTo(this, panel->panelRect().topLeft().toPoint()), panel->panelRect().size())
                               : QRectF();
    if (m_card && event->button() == Qt::LeftButton && !shown.contains(event->position()))
        cancel();
    event->accept();
}

void ModalCardLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor black(0, 0, 0);
    black.setAlphaF(float(backdropOpacity()));
    painter.fillRect(rect(), black);
}

} // namespace kelvra
