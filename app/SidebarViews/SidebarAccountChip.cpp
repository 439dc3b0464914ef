#include "SidebarViews/SidebarAccountChip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>

#include "Account/KelvraAccountController.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/SidebarAccountBadgedAvatar.h"
#include "SidebarViews/SidebarAccountMenu.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kLeadingPadding = 6;
constexpr double kTrailingPadding = 9;
constexpr double kSpacing = 9;
constexpr double kChevron = 9;
constexpr double kCornerRadius = 10;

} // namespace

SidebarAccountChip::SidebarAccountChip(AppModel& app, KelvraAccountController& account, QWidget* parent)
    : QAbstractButton(parent), m_app(app), m_account(account), m_hover(DS::hover(), 0, this),
      m_open(DS::hover(), 0, this) {
    setFixedHeight(int(chipHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Kelvra account"));
    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_open, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] { setMenuOpen(!isMenuOpen()); });
    connect(&m_account, &KelvraAccountController::phaseChanged, this, &SidebarAccountChip::refresh);
    connect(&m_account, &KelvraAccountController::snapshotChanged, this, &SidebarAccountChip::refresh);
    connect(&m_app, &AppModel::themeChanged, this, [this] {
        m_avatarUser.reset();
        refresh();
    });
    refresh();
}

SidebarAccountChip::~SidebarAccountChip() {
    delete m_menu;
}

bool SidebarAccountChip::isShown(const AccountPhase& phase, const KelvraAccountSnapshot& snapshot) {
    return phase.kind == AccountPhase::Kind::signedIn && snapshot.user.has_value();
}

QString SidebarAccountChip::organizationLine(const KelvraAccountSnapshot& snapshot) {
    const auto membership = snapshot.activeMembership();
    return membership ? membership->organization.name : QStringLiteral("Personal");
}

QString SidebarAccountChip::accessibilityLabel(const KelvraAccountSnapshot& snapshot) {
    const QString name = snapshot.user ? snapshot.user->displayName() : QString();
    return QStringLiteral("Kelvra account: ") + name + QStringLiteral(", ") + organizationLine(snapshot);
}

double SidebarAccountChip::backgroundOpacity(bool hovering, bool menuOpen) {
    if (menuOpen)
        return 0.09;
    return hovering ? 0.06 : 0;
}

double SidebarAccountChip::borderOpacity(bool menuOpen) {
    return menuOpen ? 0.10 : 0;
}

double SidebarAccountChip::chevronOpacity(bool hovering, bool menuOpen) {
    return hovering || menuOpen ? 0.70 : 0.42;
}

QSize SidebarAccountChip::sizeHint() const {
    return {220, int(chipHeight)};
}

void SidebarAccountChip::refresh() {
    const KelvraAccountSnapshot& snapshot = m_account.snapshot();
    const bool shown = isShown(m_account.phase(), snapshot);
    setEnabled(shown);
    if (!shown) {
        // The popover goes with the chip; a chip drawn later starts closed.
        setMenuOpen(false);
        delete m_avatar;
        m_avatar = nullptr;
        m_avatarUser.reset();
        update();
        return;
    }
    const auto membership = snapshot.activeMembership();
    const std::optional<KelvraOrganization> organization =
        membership ? std::optional<KelvraOrganization>(membership->organization) : std::nullopt;
    if (!m_avatar || m_avatarUser != snapshot.user || m_avatarOrganization != organization) {
        delete m_avatar;
        m_avatar = new SidebarAccountBadgedAvatar(*snapshot.user, organization, avatarSize, m_app.theme(), this);
        m_avatar->move(int(kLeadingPadding), int((chipHeight - avatarSize) / 2));
        m_avatar->show();
        m_avatarUser = snapshot.user;
        m_avatarOrganization = organization;
    }
    setAccessibleName(accessibilityLabel(snapshot));
    update();
}

void SidebarAccountChip::setMenuOpen(bool open) {
    if (open == isMenuOpen())
        return;
    if (!open) {
        SidebarAccountMenu* menu = m_menu;
        m_menu = nullptr;
        menu->removeEventFilter(this);
        menu->hide();
        menu->deleteLater();
        m_open.setTarget(0);
        return;
    }
    const KelvraAccountSnapshot& snapshot = m_account.snapshot();
    if (!isShown(m_account.phase(), snapshot))
        return;
    m_menu = new SidebarAccountMenu(m_app, m_account, *snapshot.user, m_app.theme(), [this] { setMenuOpen(false); },
                                    this);
    // A popover: it closes when the platform dismisses it with a click outside, and that click is
    // not replayed, so a click on the chip only closes it.
    m_menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_menu->setAttribute(Qt::WA_NoMouseReplay);
    m_menu->installEventFilter(this);
    m_menu->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, int(chipHeight) + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + m_menu->height() > room.bottom())
            at = mapToGlobal(QPoint(0, -m_menu->height() - 4));
    }
    m_menu->move(at);
    m_menu->show();
    m_open.setTarget(1);
}

bool SidebarAccountChip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menu && event->type() == QEvent::Hide)
        setMenuOpen(false);
    return QAbstractButton::eventFilter(watched, event);
}

void SidebarAccountChip::finishAnimations() {
    m_hover.snapTo(m_hover.target());
    m_open.snapTo(m_open.target());
}

void SidebarAccountChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_hover.setTarget(1);
}

void SidebarAccountChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hover.setTarget(0);
}

void SidebarAccountChip::paintEvent(QPaintEvent*) {
    const KelvraAccountSnapshot& snapshot = m_account.snapshot();
    if (!isShown(m_account.phase(), snapshot) || !m_avatar)
        return;
    const Theme& theme = m_app.theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const double hover = std::clamp(m_hover.value(), 0.0, 1.0);
    const double open = std::clamp(m_open.value(), 0.0, 1.0);
    const double background = lerp(lerp(backgroundOpacity(false, false), backgroundOpacity(true, false), hover),
                                   backgroundOpacity(false, true), open);
    if (background > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(sidebarInk(theme, background));
        painter.drawRoundedRect(area, kCornerRadius, kCornerRadius);
    }
    if (open > 0)
        strokeInside(painter, area, kCornerRadius, 1, sidebarInk(theme, borderOpacity(true) * open));

    const double chevronOpacityNow = lerp(lerp(chevronOpacity(false, false), chevronOpacity(true, false), hover),
                                          chevronOpacity(false, true), open);
    const QRectF chevron(area.right() - kTrailingPadding - kChevron, (area.height() - kChevron) / 2, kChevron, kChevron);
    SymbolIcon::paint(painter, chevron, QStringLiteral("chevron.up.chevron.down"), kChevron,
                      sidebarInk(theme, chevronOpacityNow));

    const double textLeft = kLeadingPadding + m_avatar->layoutWidth() + kSpacing;
    const double textWidth = std::max(0.0, chevron.left() - kSpacing - textLeft);
    const QFont nameFont = DesignPaint::font(12.5, QFont::Medium);
    const QFont organizationFont = DesignPaint::font(11, QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF organizationMetrics(organizationFont);
    double top = (area.height() - nameMetrics.height() - 1 - organizationMetrics.height()) / 2;
    painter.setFont(nameFont);
    painter.setPen(sidebarInk(theme, 0.92));
    painter.drawText(QRectF(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(snapshot.user->displayName(), Qt::ElideRight, textWidth));
    top += nameMetrics.height() + 1;
    painter.setFont(organizationFont);
    painter.setPen(sidebarInk(theme, 0.55));
    painter.drawText(QRectF(textLeft, top, textWidth, organizationMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     organizationMetrics.elidedText(organizationLine(snapshot), Qt::ElideRight, textWidth));
}

} // namespace kelvra

#include "moc_SidebarAccountChip.cpp"
