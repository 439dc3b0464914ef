#include "SidebarViews/SidebarAccountBadgedAvatar.h"

#include <QPainter>
#include <cmath>

#include "Account/KelvraInitials.h"
#include "AccountViews/KelvraAccountAvatar.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

namespace {

constexpr double kRingPadding = 1.5;

} // namespace

SidebarAccountBadgedAvatar::SidebarAccountBadgedAvatar(const KelvraUser& user,
                                                       const std::optional<KelvraOrganization>& organization,
                                                       double size, Theme theme, QWidget* parent)
    : QWidget(parent), m_size(size), m_theme(std::move(theme)) {
    // The avatars load their pictures as hidden children; this widget draws them.
    m_user = new KelvraAccountAvatar(user.imageURL, KelvraInitials::make({user.firstName, user.lastName}, user.email),
                                     KelvraAccountAvatar::Shape::person, size, m_theme, this);
    m_user->hide();
    connect(m_user, &KelvraAccountAvatar::pictureLoaded, this, qOverload<>(&QWidget::update));
    if (organization) {
        m_badge = new KelvraAccountAvatar(organization->imageURL, KelvraInitials::make({organization->name}, std::nullopt),
                                          KelvraAccountAvatar::Shape::organization, size / 2, m_theme, this);
        m_badge->hide();
        connect(m_badge, &KelvraAccountAvatar::pictureLoaded, this, qOverload<>(&QWidget::update));
    }
    const QRectF covered = ringRect() ? QRectF(0, 0, size, size).united(*ringRect()) : QRectF(0, 0, size, size);
    setFixedSize(int(std::ceil(std::max(covered.right(), layoutWidth()))), int(std::ceil(covered.bottom())));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double SidebarAccountBadgedAvatar::layoutWidth() const {
    return m_badge ? m_size * 1.2 : m_size;
}

std::optional<QRectF> SidebarAccountBadgedAvatar::ringRect() const {
    if (!m_badge)
        return std::nullopt;
    const double edge = m_size / 2 + 2 * kRingPadding;
    // Aligned to the avatar's bottom-trailing corner, then pushed out by the offset.
    return QRectF(m_size - edge + 0.26 * m_size, m_size - edge + 0.22 * m_size, edge, edge);
}

std::optional<QRectF> SidebarAccountBadgedAvatar::badgeRect() const {
    const auto ring = ringRect();
    if (!ring)
        return std::nullopt;
    return ring->adjusted(kRingPadding, kRingPadding, -kRingPadding, -kRingPadding);
}

void SidebarAccountBadgedAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_user->paint(painter, QRectF(0, 0, m_size, m_size));
    if (!m_badge)
        return;
    const QRectF ring = *ringRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::vertical(ring, m_theme.backdrop()));
    const double radius = 0.19 * m_size;
    painter.drawRoundedRect(ring, radius, radius);
    m_badge->paint(painter, *badgeRect());
}

} // namespace kelvra

#include "moc_SidebarAccountBadgedAvatar.cpp"
