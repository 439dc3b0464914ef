#include "App/SidebarNavMenu.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

namespace {

constexpr double badgeHeight = 17;
constexpr double badgeMinWidth = 18;
constexpr double badgePaddingX = 6.5;
constexpr const char* soonText = "soon";

QRectF roundedInset(const QRectF& rect) { return rect.adjusted(0.5, 0.5, -0.5, -0.5); }

} // namespace

SidebarNavRow::SidebarNavRow(AppModel& app, AppPage page, QWidget* parent)
    : QAbstractButton(parent), m_app(app), m_page(page), m_hoverAmount(DS::hover(), 0, this),
      m_selectionAmount(DS::hover(), m_app.activeAppPage() == page ? 1 : 0, this),
      m_badgePresence(DS::bouncy(), 0, this), m_badgeRoll(DS::bouncy(), 1, this) {
    const QString title = QString::fromUtf8(kelvra::title(page).data(), int(kelvra::title(page).size()));
    setText(title);
    setAccessibleName(title);
    setToolTip(QString::fromUtf8(subtitle(page).data(), int(subtitle(page).size())));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(rowHeight);
    connect(this, &QAbstractButton::clicked, this, [this] { m_app.toggleAppPage(m_page); });
    connect(&m_app, &AppModel::activeAppPageChanged, this,
            [this] { m_selectionAmount.setTarget(isSelected() ? 1 : 0); });
    for (SpringValue* value : {&m_hoverAmount, &m_selectionAmount, &m_badgePresence, &m_badgeRoll})
        connect(value, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    // Once the badge has left, no space is kept for it.
    connect(&m_badgePresence, &SpringValue::settled, this, [this] {
        if (m_badgeCount < 1)
            m_previousBadgeCount = 0;
        update();
    });
    connect(&m_app, &AppModel::themeChanged, this, qOverload<>(&QWidget::update));
}

bool SidebarNavRow::isSelected() const { return m_app.activeAppPage() == m_page; }

void SidebarNavRow::setBadgeCount(int count) {
    if (count == m_badgeCount)
        return;
    const int previous = m_badgeCount;
    m_badgeCount = count;
    if (previous >= 1)
        m_previousBadgeCount = previous;
    if (count >= 1 && previous >= 1 && badgeText(count) != badgeText(previous)) {
        // The digits roll from the old count to the new one.
        m_badgeRoll.snapTo(0);
        m_badgeRoll.setTarget(1);
    } else if (count >= 1) {
        m_badgeRoll.snapTo(1);
    }
    m_badgePresence.setTarget(count >= 1 ? 1 : 0);
    update();
}

int SidebarNavRow::shownBadgeCount() const {
    if (m_badgeCount >= 1)
        return m_badgeCount;
    return m_badgePresence.value() > 0 ? m_previousBadgeCount : 0;
}

void SidebarNavRow::finishAnimations() {
    for (SpringValue* value : {&m_hoverAmount, &m_selectionAmount, &m_badgePresence, &m_badgeRoll})
        value->snapTo(value->target());
}

std::optional<QString> SidebarNavRow::badgeText(int count) {
    if (count < 1)
        return std::nullopt;
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString SidebarNavRow::badgeHelp(int count) {
    return count == 1 ? QStringLiteral("1 agent session running")
                      : QString::number(count) + QStringLiteral(" agent sessions running");
}

QSizeF SidebarNavRow::accessorySize() const {
    if (m_page == AppPage::dashboard) {
        const auto text = badgeText(shownBadgeCount());
        if (!text)
            return {};
        const QFontMetricsF metrics(DesignPaint::font(10, QFont::Bold));
        return {std::max(badgeMinWidth, metrics.horizontalAdvance(*text) + 2 * badgePaddingX), badgeHeight};
    }
    if (m_page == AppPage::plugins) {
        const QFontMetricsF metrics(DesignPaint::font(9, QFont::DemiBold, true));
        return {metrics.horizontalAdvance(QString::fromLatin1(soonText)) + 12, metrics.height() + 4};
    }
    return {};
}

QRectF SidebarNavRow::badgeRect() const {
    if (m_page != AppPage::dashboard || !badgeText(shownBadgeCount()))
        return {};
    const QSizeF size = accessorySize();
    return {width() - 7 - size.width(), (height() - size.height()) / 2, size.width(), size.height()};
}

QSize SidebarNavRow::sizeHint() const { return {200, rowHeight}; }

bool SidebarNavRow::event(QEvent* event) {
    // Over the badge the help tells the count; elsewhere the page's description.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (badgeRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), badgeHelp(m_badgeCount), this);
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void SidebarNavRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    m_hoverAmount.setTarget(1);
    QAbstractButton::enterEvent(event);
}

void SidebarNavRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    m_hoverAmount.setTarget(0);
    QAbstractButton::leaveEvent(event);
}

void SidebarNavRow::paintEvent(QPaintEvent*) {
    const Theme& theme = m_app.theme();
    const bool selected = isSelected();
    // Hover and selection blend between the looks with their springs.
    const double hover = std::clamp(m_hoverAmount.value(), 0.0, 1.0);
    const double selection = std::clamp(m_selectionAmount.value(), 0.0, 1.0);
    const Color tintColor = tint(m_page, theme);
    const QColor clear(0, 0, 0, 0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = roundedInset(QRectF(rect()));

    // Row background and rim.
    const QColor plainFill = DesignPaint::lerp(clear, DesignPaint::neutral(theme, 0.04 * 0.70), hover);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::lerp(plainFill, DesignPaint::withOpacity(tintColor, 0.10), selection));
    painter.drawRoundedRect(frame, 8, 8);
    if (selection > 0) {
        QLinearGradient rim(frame.topLeft(), frame.bottomRight());
        rim.setColorAt(0, DesignPaint::withOpacity(tintColor, 0.4125 * selection));
        rim.setColorAt(1, DesignPaint::withOpacity(tintColor, 0.1375 * selection));
        DesignPaint::strokeInside(painter, frame, 8, 1, rim);
    }

    // Icon box.
    const QRectF box(7, (height() - 24) / 2.0, 24, 24);
    painter.setPen(Qt::NoPen);
    const QColor plainBox =
        DesignPaint::lerp(DesignPaint::neutral(theme, 0.04 * 0.40), DesignPaint::neutral(theme, 0.04), hover);
    painter.setBrush(DesignPaint::lerp(plainBox, DesignPaint::withOpacity(tintColor, 0.16), selection));
    painter.drawRoundedRect(box, 6, 6);
    DesignPaint::strokeInside(painter, box, 6, 1,
                              DesignPaint::lerp(DesignPaint::neutral(theme, 0.12 * 0.50),
                                                DesignPaint::withOpacity(tintColor, 0.40), selection));
    const QColor plainIcon =
        DesignPaint::lerp(DesignPaint::withOpacity(theme.foreground, 0.55), theme.foreground.toQColor(), hover);
    const QColor iconColor = DesignPaint::lerp(plainIcon, tintColor.toQColor(), selection);
    const std::string_view symbol = systemImage(m_page);
    SymbolIcon::paint(painter, box, QString::fromUtf8(symbol.data(), int(symbol.size())), 11, iconColor);

    // Accessory, then the title in what is left.
    const QSizeF accessory = accessorySize();
    const double accessoryLeft = width() - 7 - accessory.width();
    if (m_page == AppPage::dashboard && !accessory.isEmpty()) {
        paintBadge(painter, selected ? tintColor.toQColor() : theme.accent.toQColor());
    } else if (m_page == AppPage::plugins) {
        const QRectF tag(accessoryLeft, (height() - accessory.height()) / 2, accessory.width(), accessory.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(DesignPaint::neutral(theme, 0.04 * 0.80));
        painter.drawRoundedRect(tag, tag.height() / 2, tag.height() / 2);
        DesignPaint::strokeInside(painter, tag, tag.height() / 2, 0.5, DesignPaint::neutral(theme, 0.12));
        painter.setFont(DesignPaint::font(9, QFont::DemiBold, true));
        painter.setPen(DesignPaint::withOpacity(theme.foreground, 0.35));
        painter.drawText(tag, Qt::AlignCenter, QString::fromLatin1(soonText));
    }
    const double titleLeft = box.right() + 10;
    const double titleRight = accessory.isEmpty() ? width() - 7 : accessoryLeft - 6;
    painter.setFont(DesignPaint::font(13, selected ? QFont::DemiBold : QFont::Medium));
    const double plainTitle = 0.62 + (0.85 - 0.62) * hover;
    painter.setPen(DesignPaint::withOpacity(theme.foreground, plainTitle + (0.95 - plainTitle) * selection));
    const QRectF titleRect(titleLeft, 0, std::max(0.0, titleRight - titleLeft), height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(titleRect.width())));
}

void SidebarNavRow::paintBadge(QPainter& painter, const QColor& textColor) {
    const Theme& theme = m_app.theme();
    const QRectF badge = badgeRect();
    const double presence = std::max(0.0, m_badgePresence.value());
    if (presence <= 0)
        return;
    painter.save();
    // Enters and leaves scaling about its centre, fading with it.
    painter.setOpacity(std::min(1.0, presence));
    painter.translate(badge.center());
    painter.scale(std::max(0.00001, presence), std::max(0.00001, presence));
    painter.translate(-badge.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(theme.accent, 0.14));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    DesignPaint::strokeInside(painter, badge, badge.height() / 2, 1, DesignPaint::withOpacity(theme.accent, 0.30));
    painter.setFont(DesignPaint::font(10, QFont::Bold));
    painter.setPen(textColor);
    painter.setClipRect(badge);
    const double roll = std::clamp(m_badgeRoll.value(), 0.0, 1.0);
    if (roll < 1 && m_previousBadgeCount >= 1) {
        // The old count rolls up and out while the new one rises into place.
        painter.setOpacity(std::min(1.0, presence) * (1 - roll));
        painter.drawText(badge.translated(0, -roll * badge.height()), Qt::AlignCenter, *badgeText(m_previousBadgeCount));
        painter.setOpacity(std::min(1.0, presence) * roll);
        painter.drawText(badge.translated(0, (1 - roll) * badge.height()), Qt::AlignCenter,
                         *badgeText(shownBadgeCount()));
    } else {
        painter.drawText(badge, Qt::AlignCenter, *badgeText(shownBadgeCount()));
    }
    painter.restore();
}

SidebarNavMenu::SidebarNavMenu(AppModel& app, QWidget* parent) : QWidget(parent), m_app(app) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(2);
    for (AppPage page : allAppPages()) {
        auto* row = new SidebarNavRow(app, page, this);
        m_rows.push_back(row);
        layout->addWidget(row);
    }
    connect(&m_app, &AppModel::agentStateGenerationChanged, this, &SidebarNavMenu::refresh);
    connect(&m_app, &AppModel::tabsChanged, this, &SidebarNavMenu::refresh);
    refresh();
}

SidebarNavRow* SidebarNavMenu::row(AppPage page) const {
    for (SidebarNavRow* candidate : m_rows) {
        if (candidate->page() == page)
            return candidate;
    }
    return nullptr;
}

void SidebarNavMenu::refresh() {
    const int running = m_app.liveAgentSessionCount();
    for (SidebarNavRow* candidate : m_rows)
        candidate->setBadgeCount(candidate->page() == AppPage::dashboard ? running : 0);
}

} // namespace kelvra
