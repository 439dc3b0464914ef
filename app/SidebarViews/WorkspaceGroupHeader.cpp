#include "SidebarViews/WorkspaceGroupHeader.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/PlainText.h"
#include "DesignSystem/Presence.h"
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/AwaitingDot.h"
#include "SidebarViews/SidebarColorMenu.h"
#include "SidebarViews/SidebarInk.h"
#include "SidebarViews/SidebarSpinner.h"
#include "core/DataPaths.h"

namespace kelvra {

namespace {

constexpr double headerLeading = 6;
constexpr double headerTrailing = 4;
constexpr double iconWidth = 20;
constexpr double nameGap = 6;
constexpr double markGap = 4;
constexpr int plusSize = 22;

double foldedAngle(bool collapsed) { return collapsed ? -90.0 : 0.0; }

} // namespace

WorkspaceGroupHeader::WorkspaceGroupHeader(AppModel& app, WorkspaceGroup group, QWidget* parent)
    : SidebarRowWidget(app.theme(), parent), m_app(app), m_group(std::move(group)) {
    QEasingCurve fold(QEasingCurve::BezierSpline);
    fold.addCubicBezierSegment({0.165, 0.84}, {0.44, 1.0}, {1.0, 1.0});
    m_chevron.setEasingCurve(fold);
    m_chevron.setDuration(200);
    m_chevron.setStartValue(foldedAngle(m_group.isCollapsed));
    m_chevron.setEndValue(foldedAngle(m_group.isCollapsed));
    connect(&m_chevron, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    m_plus = new SidebarGhostButton({app.theme(), double(plusSize), 12}, QStringLiteral("plus"), this);
    connect(m_plus, &QAbstractButton::clicked, this, [this] { m_app.openPresetWizard(m_group.id); });
    m_plus->hide();
    m_awaitingDot = new AwaitingDot(app.theme(), this);
    m_awaitingDot->hide();
    m_spinner = new SidebarSpinner(app.theme(), tr("Agents working in this project"), this);
    m_spinner->hide();
    // The "+" and the marks fade in and out rather than pop.
    for (QWidget* faded : {static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_awaitingDot),
                           static_cast<QWidget*>(m_spinner)})
        new Presence(faded, 1.0);
    refresh();
}

void WorkspaceGroupHeader::setGroup(WorkspaceGroup group) {
    const bool folded = group.isCollapsed != m_group.isCollapsed;
    m_group = std::move(group);
    if (folded) {
        m_chevron.stop();
        m_chevron.setStartValue(chevronAngle());
        m_chevron.setEndValue(foldedAngle(m_group.isCollapsed));
        if (isVisible())
            m_chevron.start();
        else
            m_chevron.setCurrentTime(m_chevron.duration());
    }
    refresh();
}

void WorkspaceGroupHeader::setAgentSummary(int waiting, bool working) {
    if (waiting == m_waiting && working == m_working)
        return;
    m_waiting = waiting;
    m_working = working;
    layoutTrailing();
    update();
}

void WorkspaceGroupHeader::refresh() {
    setTheme(m_app.theme());
    m_plus->setStyle({m_app.theme(), double(plusSize), 12});
    m_plus->setToolTip(plainToolTip(tr("New workspace in ") + QString::fromStdString(m_group.name)));
    m_awaitingDot->setTheme(m_app.theme());
    m_spinner->setTheme(m_app.theme());
    layoutTrailing();
    update();
}

bool WorkspaceGroupHeader::containsActiveTab() const {
    const auto active = m_app.activeTab();
    return active && active->groupID() == m_group.id && !m_app.activeAppPage();
}

WorkspaceGroupHeader::StatusMark WorkspaceGroupHeader::statusMark() const {
    if (!m_group.isCollapsed)
        return StatusMark::none;
    if (m_waiting >= 1)
        return StatusMark::waiting;
    return m_working ? StatusMark::working : StatusMark::none;
}

QString WorkspaceGroupHeader::statusToolTip() const {
    return statusMark() == StatusMark::waiting ? WorkspaceCardLogic::groupWaitingToolTip(m_waiting) : QString();
}

QString WorkspaceGroupHeader::rowToolTip() const {
    if (m_group.autoProjectPath)
        return QString::fromStdString(DataPaths::abbreviatingHome(*m_group.autoProjectPath));
    return QString::fromStdString(m_group.name);
}

bool WorkspaceGroupHeader::nameIsMedium() const { return m_group.isCollapsed && containsActiveTab(); }

double WorkspaceGroupHeader::nameOpacity() const {
    if (nameIsMedium())
        return 1.0;
    const double raised = isDropInto() ? 0.9 : 0.74;
    return raised + (0.9 - raised) * hoverAmount();
}

void WorkspaceGroupHeader::hoverChanged() {
    Presence::of(m_plus)->setShown(isHovered(), DS::hover());
    layoutTrailing();
}

void WorkspaceGroupHeader::finishAnimations() {
    SidebarRowWidget::finishAnimations();
    if (m_chevron.state() == QAbstractAnimation::Running)
        m_chevron.setCurrentTime(m_chevron.duration());
    m_plus->finishAnimations();
    for (QWidget* faded : {static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_awaitingDot),
                           static_cast<QWidget*>(m_spinner)})
        Presence::of(faded)->finish();
}

// Right to left: the "+" while hovered, then the status mark.
void WorkspaceGroupHeader::layoutTrailing() {
    double right = width() - headerTrailing;
    const double middle = height() / 2.0;
    // The "+" keeps its place while it fades out.
    m_plus->setGeometry(int(right - plusSize), int(middle - plusSize / 2.0), plusSize, plusSize);
    if (isHovered())
        right -= plusSize + markGap;
    const StatusMark mark = statusMark();
    Presence::of(m_awaitingDot)->setShown(mark == StatusMark::waiting, DS::hover());
    Presence::of(m_spinner)->setShown(mark == StatusMark::working, DS::hover());
    // The dot sits in a 12-point frame.
    m_awaitingDot->move(int(right - 6 - AwaitingDot::diameter / 2.0), int(middle - AwaitingDot::diameter / 2.0));
    m_spinner->move(int(right - SidebarSpinner::side), int(middle - SidebarSpinner::side / 2.0));
}

double WorkspaceGroupHeader::trailingLeft() const {
    double right = width() - headerTrailing;
    if (isHovered())
        right -= plusSize + markGap;
    switch (statusMark()) {
    case StatusMark::waiting:
        right -= 12 + markGap;
        break;
    case StatusMark::working:
        right -= SidebarSpinner::side + markGap;
        break;
    case StatusMark::none:
        break;
    }
    return right;
}

QRectF WorkspaceGroupHeader::nameRect() const {
    const double left = headerLeading + iconWidth + nameGap;
    return {left, 0, std::max(0.0, trailingLeft() - nameGap - left), double(height())};
}

QRect WorkspaceGroupHeader::renameFieldRect() const { return nameRect().adjusted(0, 4, 0, -4).toRect(); }

void WorkspaceGroupHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    if (isDropInto()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(sidebarInk(theme(), 0.06));
        painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
        DesignPaint::strokeInside(painter, frame, cornerRadius, 1, sidebarInk(theme(), 0.55));
    }

    const double h = hoverAmount();
    const QColor tint = sidebarInk(theme(), 0.52 + 0.14 * h);
    const QRectF icon(headerLeading, 0, iconWidth, height());
    painter.save();
    painter.setOpacity(1 - h);
    SymbolIcon::paint(painter, icon, QStringLiteral("folder"), 12, tint);
    painter.setOpacity(h);
    painter.translate(icon.center());
    painter.rotate(chevronAngle());
    painter.translate(-icon.center());
    SymbolIcon::paint(painter, icon, QStringLiteral("chevron.down"), 10, tint);
    painter.restore();

    if (!isRenaming()) {
        const QFont font = DesignPaint::font(13, nameIsMedium() ? QFont::Medium : QFont::Normal);
        painter.setFont(font);
        painter.setPen(sidebarInk(theme(), nameOpacity()));
        const QRectF box = nameRect();
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font).elidedText(QString::fromStdString(m_group.name), Qt::ElideRight, box.width()));
    }
}

bool WorkspaceGroupHeader::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString status = statusToolTip();
        const bool overMark = !status.isEmpty() && help->pos().x() >= trailingLeft() &&
                              !(isHovered() && m_plus->geometry().contains(help->pos()));
        QToolTip::showText(help->globalPos(), plainToolTip(overMark ? status : rowToolTip()), this);
        return true;
    }
    if (event->type() == QEvent::Resize)
        layoutTrailing();
    return SidebarRowWidget::event(event);
}

void WorkspaceGroupHeader::singleClick() { m_app.toggleGroupCollapsed(m_group.id); }

void WorkspaceGroupHeader::commitRename(const QString& text) { m_app.renameGroup(m_group.id, text.toStdString()); }

QMenu* WorkspaceGroupHeader::buildContextMenu() {
    namespace Logic = WorkspaceGroupingLogic;
    auto* menu = new QMenu(this);
    AppModel& app = m_app;
    const Uuid id = m_group.id;
    connect(menu->addAction(tr("Rename project")), &QAction::triggered, this, [this] { startRename(); });
    addSidebarColorMenu(*menu, tr("Pane border color"), tr("None"), std::nullopt, app.theme(),
                        [&app, id](std::optional<int> color) { app.setGroupColor(id, color); });
    menu->addSeparator();
    connect(menu->addAction(m_group.isCollapsed ? tr("Expand") : tr("Collapse")), &QAction::triggered, this,
            [&app, id] { app.toggleGroupCollapsed(id); });
    connect(menu->addAction(tr("New workspace in project")), &QAction::triggered, this,
            [&app, id] { app.addTab(id); });
    menu->addSeparator();
    const auto entries = app.groupingEntries();
    for (const auto& [text, delta] : {std::pair{"Move up", -1}, std::pair{"Move down", 1}}) {
        if (!Logic::moveGroup(entries, id, delta))
            continue;
        connect(menu->addAction(tr(text)), &QAction::triggered, this, [&app, id, delta = delta] {
            if (const auto moved = Logic::moveGroup(app.groupingEntries(), id, delta))
                app.applyGrouping(*moved);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Ungroup")), &QAction::triggered, this, [&app, id] { app.ungroup(id); });
    connect(menu->addAction(tr("Close project")), &QAction::triggered, this, [&app, id] { app.closeGroup(id); });
    return menu;
}

} // namespace kelvra
