#include "SidebarViews/WorkspaceCard.h"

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
#include "DesignSystem/SymbolIcon.h"
#include "SidebarViews/AwaitingDot.h"
#include "SidebarViews/CloseHoverButton.h"
#include "SidebarViews/SidebarColorMenu.h"
#include "SidebarViews/SidebarInk.h"
#include "SidebarViews/SidebarSpinner.h"

namespace kelvra {

namespace {

constexpr double cardLeading = 6;
constexpr double cardTrailing = 4;
constexpr double statusWidth = 20;
constexpr double titleGap = 6;

} // namespace

WorkspaceCard::WorkspaceCard(AppModel& app, std::shared_ptr<WorkspaceTab> tab, QWidget* parent)
    : SidebarRowWidget(app.theme(), parent), m_app(app), m_tab(std::move(tab)), m_active(DS::structural(), 0, this) {
    connect(&m_active, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    m_spinner = new SidebarSpinner(app.theme(), QString(), this);
    m_awaitingDot = new AwaitingDot(app.theme(), this);
    m_spinner->hide();
    m_awaitingDot->hide();
    m_closeButton = new CloseHoverButton(app.theme(), this);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_app.closeTab(m_index); });
    for (auto changed : {&WorkspaceTab::customTitleChanged, &WorkspaceTab::paneTabsChanged,
                         &WorkspaceTab::activePaneTabIndexChanged})
        connect(m_tab.get(), changed, this, &WorkspaceCard::refresh);
    refresh();
}

void WorkspaceCard::setRow(int index, bool isGrouped) {
    if (index == m_index && isGrouped == m_isGrouped)
        return;
    m_index = index;
    m_isGrouped = isGrouped;
    followActive();
    layoutStatus();
    update();
}

void WorkspaceCard::setAgentState(const WorkspaceAgentState& state) {
    if (state == m_agents)
        return;
    m_agents = state;
    layoutStatus();
    update();
}

void WorkspaceCard::refresh() {
    m_title = QString::fromStdString(m_app.displayTitle(*m_tab));
    const auto path = m_app.displayPath(*m_tab);
    m_toolTip = path ? QString::fromStdString(*path) : m_title;
    m_paneCount = m_tab->totalPaneCount();
    setTheme(m_app.theme());
    m_spinner->setTheme(m_app.theme());
    m_awaitingDot->setTheme(m_app.theme());
    m_closeButton->setTheme(m_app.theme());
    followActive();
    layoutStatus();
    update();
}

bool WorkspaceCard::isActive() const { return m_index == m_app.activeTabIndex() && !m_app.activeAppPage(); }

WorkspaceCard::StatusMark WorkspaceCard::statusMark() const {
    return WorkspaceCardLogic::statusMark(m_agents, m_tab->isolationContainer().has_value(), m_isGrouped);
}

QString WorkspaceCard::statusToolTip() const {
    switch (statusMark()) {
    case StatusMark::waiting:
        return WorkspaceCardLogic::waitingToolTip(m_agents.waiting);
    case StatusMark::working:
        return WorkspaceCardLogic::workingToolTip(QString::fromUtf8(m_agents.working->displayName()));
    case StatusMark::isolated:
        return WorkspaceCardLogic::isolationToolTip(m_tab->isolationProfile());
    case StatusMark::empty:
    case StatusMark::terminal:
        break;
    }
    return {};
}

QString WorkspaceCard::paneCountText() const { return WorkspaceCardLogic::paneCountText(m_paneCount); }

void WorkspaceCard::followActive() {
    const double target = isActive() ? 1 : 0;
    // A new card starts as it is; only later changes move.
    if (!isVisible())
        m_active.snapTo(target);
    else
        m_active.setTarget(target, DS::structural());
}

namespace {

// The inactive look blended toward the active one by how active the card is drawn.
double blend(double inactive, double active, double amount) {
    return inactive + (active - inactive) * std::clamp(amount, 0.0, 1.0);
}

} // namespace

double WorkspaceCard::titleOpacity() const { return blend(0.74 + 0.26 * hoverAmount(), 1.0, activeAmount()); }

double WorkspaceCard::backgroundOpacity() const { return blend(0.06 * hoverAmount(), 0.08, activeAmount()); }

double WorkspaceCard::paneCountOpacity() const { return blend(0.45, 0.6, activeAmount()) * (1 - hoverAmount()); }

double WorkspaceCard::quietIconOpacity() const {
    // The isolation icon ignores hover; the terminal icon brightens with it.
    const double inactive = statusMark() == StatusMark::terminal ? 0.52 + 0.14 * hoverAmount() : 0.52;
    return blend(inactive, 0.66, activeAmount());
}

void WorkspaceCard::layoutStatus() {
    const StatusMark mark = statusMark();
    const QPointF centre = statusRect().center();
    m_awaitingDot->setVisible(mark == StatusMark::waiting);
    m_spinner->setVisible(mark == StatusMark::working);
    if (mark == StatusMark::working)
        m_spinner->setLabel(WorkspaceCardLogic::workingLabel(QString::fromUtf8(m_agents.working->displayName())));
    m_awaitingDot->move(int(centre.x() - AwaitingDot::diameter / 2.0), int(centre.y() - AwaitingDot::diameter / 2.0));
    m_spinner->move(int(centre.x() - SidebarSpinner::side / 2.0), int(centre.y() - SidebarSpinner::side / 2.0));
    const QRectF trailing = trailingRect();
    m_closeButton->move(int(trailing.right() - CloseHoverButton::side), int((height() - CloseHoverButton::side) / 2));
}

void WorkspaceCard::hoverChanged() { m_closeButton->setPresence(hoverAmount()); }

void WorkspaceCard::finishAnimations() {
    SidebarRowWidget::finishAnimations();
    m_active.snapTo(m_active.target());
    m_closeButton->finishAnimations();
    hoverChanged();
}

QRectF WorkspaceCard::statusRect() const { return {cardLeading, 0, statusWidth, double(height())}; }

double WorkspaceCard::trailingWidth() const {
    const QFontMetricsF metrics(DesignPaint::font(12, QFont::Normal, true));
    return std::max(20.0, metrics.horizontalAdvance(paneCountText()));
}

QRectF WorkspaceCard::trailingRect() const {
    const double w = trailingWidth();
    return {width() - cardTrailing - w, 0, w, double(height())};
}

QRectF WorkspaceCard::titleRect() const {
    const double left = cardLeading + statusWidth + titleGap;
    return {left, 0, std::max(0.0, trailingRect().left() - titleGap - left), double(height())};
}

QRect WorkspaceCard::renameFieldRect() const { return titleRect().adjusted(0, 4, 0, -4).toRect(); }

void WorkspaceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sidebarInk(theme(), backgroundOpacity()));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

    const StatusMark mark = statusMark();
    if (mark == StatusMark::isolated || mark == StatusMark::terminal)
        SymbolIcon::paint(painter, statusRect(), mark == StatusMark::isolated ? QStringLiteral("cube.transparent")
                                                                             : QStringLiteral("terminal"),
                          11, sidebarInk(theme(), quietIconOpacity()));

    if (!isRenaming()) {
        const QFont font = DesignPaint::font(13, QFont::Normal);
        painter.setFont(font);
        painter.setPen(sidebarInk(theme(), titleOpacity()));
        const QRectF box = titleRect();
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, box.width()));
    }

    if (!paneCountText().isEmpty() && paneCountOpacity() > 0.001) {
        painter.setFont(DesignPaint::font(12, QFont::Normal, true));
        painter.setPen(sidebarInk(theme(), paneCountOpacity()));
        painter.drawText(trailingRect(), Qt::AlignVCenter | Qt::AlignRight, paneCountText());
    }
}

bool WorkspaceCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = m_toolTip;
        if (statusRect().contains(help->pos()) && !statusToolTip().isEmpty())
            text = statusToolTip();
        else if (trailingRect().contains(help->pos()) && !paneCountText().isEmpty() && !isHovered())
            text = WorkspaceCardLogic::paneCountToolTip(m_paneCount);
        QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        return true;
    }
    if (event->type() == QEvent::Resize)
        layoutStatus();
    return SidebarRowWidget::event(event);
}

void WorkspaceCard::singleClick() { m_app.activateTab(m_index); }

QString WorkspaceCard::renameSeed() const {
    if (m_tab->customTitle())
        return QString::fromStdString(*m_tab->customTitle());
    return QString::fromStdString(m_app.displayTitle(*m_tab));
}

void WorkspaceCard::commitRename(const QString& text) {
    m_tab->setCustomTitle(WorkspaceCardLogic::committedTitle(text));
    m_app.persistSessionSoon();
}

QMenu* WorkspaceCard::buildContextMenu() {
    namespace Logic = WorkspaceGroupingLogic;
    auto* menu = new QMenu(this);
    const Theme& current = m_app.theme();
    const std::shared_ptr<WorkspaceTab> tab = m_tab;
    AppModel& app = m_app;
    const int index = m_index;

    connect(menu->addAction(tr("Rename workspace")), &QAction::triggered, this, [this] { startRename(); });
    // Colour changes save the layout as a rename does, so quitting right after one keeps it.
    addSidebarColorMenu(*menu, tr("Workspace color"), tr("None"), std::nullopt, current,
                        [tab, &app](std::optional<int> color) {
                            tab->setColorIndex(color);
                            app.persistSessionSoon();
                        });
    const auto aura = app.auraColorIndex(*tab);
    addSidebarColorMenu(*menu, tr("Pane border color"), tr("Follow workspace aura"),
                        aura ? WorkspaceCardLogic::paletteColor(current, *aura) : current.accent, current,
                        [tab, &app](std::optional<int> color) {
                            tab->setBorderColorIndex(color);
                            app.persistSessionSoon();
                        });
    menu->addSeparator();

    const std::optional<Uuid> groupID = tab->groupID();
    if (!groupID) {
        connect(menu->addAction(tr("New group with workspace")), &QAction::triggered, this,
                [tab, &app] { app.createGroup(tab->id()); });
    } else {
        connect(menu->addAction(tr("Remove from group")), &QAction::triggered, this, [tab, &app] {
            if (const auto entries = Logic::removeFromGroup(app.groupingEntries(), tab->id()))
                app.applyGrouping(*entries);
        });
    }
    std::vector<WorkspaceGroup> others;
    for (const WorkspaceGroup& group : app.groups()) {
        if (group.id != groupID)
            others.push_back(group);
    }
    if (!others.empty()) {
        QMenu* moveTo = menu->addMenu(tr("Move to group"));
        for (const WorkspaceGroup& group : others) {
            QAction* entry = moveTo->addAction(plainMenuText(QString::fromStdString(group.name)));
            if (group.colorIndex)
                entry->setIcon(QIcon(DS::menuSwatch(WorkspaceCardLogic::paletteColor(current, *group.colorIndex), 12,
                                                    menu->devicePixelRatioF())));
            connect(entry, &QAction::triggered, this,
                    [tab, &app, target = group.id] { app.dropWorkspace(tab->id(), target); });
        }
    }
    menu->addSeparator();

    const auto entries = app.groupingEntries();
    for (const auto& [text, delta] : {std::pair{"Move up", -1}, std::pair{"Move down", 1}}) {
        if (!Logic::move(entries, tab->id(), delta))
            continue;
        connect(menu->addAction(tr(text)), &QAction::triggered, this, [tab, &app, delta = delta] {
            if (const auto moved = Logic::move(app.groupingEntries(), tab->id(), delta))
                app.applyGrouping(*moved);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Close workspace")), &QAction::triggered, this, [&app, index] { app.closeTab(index); });
    return menu;
}

} // namespace kelvra
