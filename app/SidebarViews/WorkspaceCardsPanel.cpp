#include "SidebarViews/WorkspaceCardsPanel.h"

#include <QCoreApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/Presence.h"
#include "SidebarViews/DropLine.h"
#include "SidebarViews/SidebarBottomBar.h"
#include "SidebarViews/SidebarCountRoll.h"
#include "SidebarViews/SidebarGhostButtonStyle.h"
#include "SidebarViews/SidebarHostStatsView.h"
#include "SidebarViews/SidebarInk.h"
#include "SidebarViews/SidebarRowMotion.h"
#include "SidebarViews/SidebarUpdateStrip.h"
#include "SidebarViews/WhatsNewCard.h"
#include "SidebarViews/WorkspaceCard.h"
#include "SidebarViews/WorkspaceDragPreview.h"
#include "SidebarViews/WorkspaceGroupHeader.h"
#include "SidebarViews/WorkspaceSidebarLandings.h"
#include "Workspaces/HostStatsMonitor.h"
#include "Workspaces/WorkspaceRowDropTarget.h"

namespace kelvra {

namespace {

using Kind = WorkspaceSidebarRow::Kind;
using Item = WorkspaceSidebarDrag::Item;
using Landing = WorkspaceSidebarDrag::Landing;

QString panelText(const char* text) { return QCoreApplication::translate("WorkspaceCardsPanel", text); }

// The thin rule under the navigation menu: a gradient that fades out toward the trailing edge.
class NavDivider final : public QWidget {
public:
    NavDivider(const Theme* theme, QWidget* parent) : QWidget(parent), m_theme(theme) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor base = m_theme->isDark ? QColor::fromRgbF(1, 1, 1, 0.07f) : QColor::fromRgbF(0, 0, 0, 0.08f);
        QLinearGradient gradient(0, 0, width(), 0);
        QColor start = base;
        start.setAlphaF(base.alphaF() * 0.4f);
        QColor end = base;
        end.setAlphaF(0);
        gradient.setColorAt(0, start);
        gradient.setColorAt(0.35, base);
        gradient.setColorAt(1, end);
        painter.fillRect(rect(), gradient);
    }

private:
    const Theme* m_theme;
};

// The one-pixel line above the bottom bar.
class FooterDivider final : public QWidget {
public:
    FooterDivider(const AppModel* app, QWidget* parent) : QWidget(parent), m_app(app) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), DesignPaint::neutral(m_app->theme(), 0.12));
    }

private:
    const AppModel* m_app;
};

void setInk(QLabel* label, const Theme& theme, double opacity) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, sidebarInk(theme, opacity));
    label->setPalette(palette);
}

} // namespace

WorkspaceCardsPanel::WorkspaceCardsPanel(AppModel& app, double width, QWidget* parent)
    : QWidget(parent), m_app(app), m_drag(new WorkspaceSidebarDrag(this)), m_hostStats(new HostStatsMonitor(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setRequestedWidth(width);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_stack->addSpacing(38);

    auto* dividerRow = new QVBoxLayout;
    dividerRow->setContentsMargins(12, 10, 12, 0);
    m_navDivider = new NavDivider(&m_app.theme(), this);
    dividerRow->addWidget(m_navDivider);
    m_stack->addLayout(dividerRow);

    auto* controlBar = new QWidget(this);
    controlBar->setFixedHeight(36);
    auto* controls = new QHBoxLayout(controlBar);
    controls->setContentsMargins(17, 0, 12, 0);
    controls->setSpacing(6);
    m_title = new QLabel(panelText("Workspaces"), controlBar);
    m_title->setFont(DesignPaint::font(13, QFont::Normal));
    m_count = new SidebarCountRoll(DesignPaint::font(12, QFont::Normal, true), controlBar);
    m_newWorkspace = new SidebarGhostButton({app.theme(), 24, 13}, QStringLiteral("plus"), controlBar);
    connect(m_newWorkspace, &QAbstractButton::clicked, this,
            [this] { m_app.setActiveModal(AppModal(AppModal::PresetWizard{})); });
    controls->addWidget(m_title);
    controls->addWidget(m_count);
    controls->addStretch(1);
    controls->addWidget(m_newWorkspace);
    m_stack->addWidget(controlBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* contentStack = new QVBoxLayout(m_content);
    contentStack->setContentsMargins(0, 0, 0, 0);
    contentStack->setSpacing(6);
    m_rowsHost = new QWidget(m_content);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(8, 2, 8, 0);
    m_rowsLayout->setSpacing(0);
    contentStack->addWidget(m_rowsHost);
    m_endZone = new QWidget(m_content);
    m_endZone->setFixedHeight(int(WorkspaceSidebarRows::endZoneHeight));
    new WorkspaceRowDropTarget(
        m_endZone, WorkspaceRowDropDelegate(
                       *m_drag, WorkspaceSidebarRows::endRowID(), WorkspaceSidebarRows::endZoneHeight,
                       [this](const Item& item, WorkspaceGroupingLogic::Placement) {
                           return WorkspaceSidebarLandings::atEnd(m_app.groupingEntries(), m_rows, item);
                       },
                       [this](const Item& item, const Landing::Action& action) {
                           WorkspaceSidebarLandings::perform(m_app, action, item);
                       }));
    contentStack->addWidget(m_endZone);
    contentStack->addStretch(1);
    for (DropLine*& line : m_dropLines) {
        line = new DropLine(app.theme(), m_content);
        new Presence(line, 1.0);
    }
    m_scroll->setWidget(m_content);
    // The backdrop shows through the list: the scroll area would fill its content itself.
    m_content->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll, 1);

    m_whatsNewSlot = new QVBoxLayout;
    m_whatsNewSlot->setContentsMargins(10, 0, 10, 10);
    m_stack->addLayout(m_whatsNewSlot);

    m_updateStrip = new SidebarUpdateStrip(app.updateMonitor(), app.theme(), this);
    m_stack->addWidget(m_updateStrip);

    m_footer = new QWidget(this);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(10, 0, 10, 10);
    footer->setSpacing(8);
    m_hostStatsView = new SidebarHostStatsView(*m_hostStats, app.theme(), m_footer);
    footer->addWidget(m_hostStatsView);
    m_stack->addWidget(m_footer);

    m_divider = new FooterDivider(&m_app, this);
    m_stack->addWidget(m_divider);
    m_bottomBar = new SidebarBottomBar(app, app.account(), this);
    m_stack->addWidget(m_bottomBar);

    for (auto changed : {&AppModel::tabsChanged, &AppModel::groupsChanged, &AppModel::activeTabIndexChanged,
                         &AppModel::activeAppPageChanged})
        connect(&m_app, changed, this, &WorkspaceCardsPanel::rebuild);
    connect(&m_app, &AppModel::agentStateGenerationChanged, this, &WorkspaceCardsPanel::refreshAgentStates);
    connect(&m_app, &AppModel::themeChanged, this, &WorkspaceCardsPanel::refreshTheme);
    connect(&m_app, &AppModel::settingsChanged, this, [this] {
        refreshWhatsNew();
        m_newWorkspace->setToolTip(newWorkspaceToolTip(m_app.shortcutHint(ShortcutAction::newWorkspace)));
    });
    connect(m_drag, &WorkspaceSidebarDrag::landingChanged, this, &WorkspaceCardsPanel::refreshIndicators);

    refreshTheme();
    m_newWorkspace->setToolTip(newWorkspaceToolTip(m_app.shortcutHint(ShortcutAction::newWorkspace)));
    refreshWhatsNew();
    rebuild();
}

WorkspaceCardsPanel::~WorkspaceCardsPanel() = default;

void WorkspaceCardsPanel::setRequestedWidth(double width) { setFixedWidth(int(WorkspaceSidebarRows::clampedWidth(width))); }

void WorkspaceCardsPanel::setNavigationMenu(QWidget* menu) {
    if (m_navigationMenu) {
        m_stack->removeWidget(m_navigationMenu);
        m_navigationMenu->deleteLater();
    }
    m_navigationMenu = menu;
    if (menu)
        m_stack->insertWidget(1, menu);
}

QString WorkspaceCardsPanel::newWorkspaceToolTip(const std::optional<QString>& chord) {
    if (!chord)
        return panelText("New workspace");
    return panelText("New workspace (") + *chord + QLatin1Char(')');
}

QString WorkspaceCardsPanel::countText() const {
    return m_app.tabs().empty() ? QString() : QString::number(qlonglong(m_app.tabs().size()));
}

WhatsNewCard* WorkspaceCardsPanel::leavingWhatsNewCard() const {
    return qobject_cast<WhatsNewCard*>(m_leavingWhatsNew.data());
}

SidebarRowWidget* WorkspaceCardsPanel::rowWidget(const std::string& rowID) const {
    const auto found = m_rowWidgets.find(rowID);
    return found == m_rowWidgets.end() ? nullptr : found->second;
}

WorkspaceCard* WorkspaceCardsPanel::card(const Uuid& workspace) const {
    return qobject_cast<WorkspaceCard*>(rowWidget(WorkspaceSidebarRows::cardRowID(workspace)));
}

WorkspaceGroupHeader* WorkspaceCardsPanel::header(const Uuid& group) const {
    return qobject_cast<WorkspaceGroupHeader*>(rowWidget(WorkspaceSidebarRows::groupRowID(group)));
}

SidebarRowWidget* WorkspaceCardsPanel::makeRowWidget(const WorkspaceSidebarRow& row) {
    SidebarRowWidget* widget = nullptr;
    if (row.kind == Kind::card)
        widget = new WorkspaceCard(m_app, row.tab, m_rowsHost);
    else
        widget = new WorkspaceGroupHeader(m_app, row.group, m_rowsHost);
    const std::string rowID = row.id;
    connect(widget, &SidebarRowWidget::dragRequested, this, [this, rowID] { startDrag(rowID); });
    new WorkspaceRowDropTarget(
        widget, WorkspaceRowDropDelegate(
                    *m_drag, rowID, WorkspaceSidebarRows::rowHeight,
                    [this, rowID](const Item& item, WorkspaceGroupingLogic::Placement placement) {
                        return resolve(rowID, item, placement);
                    },
                    [this](const Item& item, const Landing::Action& action) {
                        WorkspaceSidebarLandings::perform(m_app, action, item);
                    }));
    return widget;
}

std::optional<Landing> WorkspaceCardsPanel::resolve(const std::string& rowID, const Item& item,
                                                    WorkspaceGroupingLogic::Placement placement) const {
    const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                  [&](const WorkspaceSidebarRow& candidate) { return candidate.id == rowID; });
    if (row == m_rows.end())
        return std::nullopt;
    const auto entries = m_app.groupingEntries();
    if (row->kind == Kind::groupHeader)
        return WorkspaceSidebarLandings::onHeader(entries, row->group, rowID, item, placement);
    const std::optional<Uuid> group = row->isGrouped ? row->tab->groupID() : std::nullopt;
    return WorkspaceSidebarLandings::onCard(entries, m_rows, row->tab->id(), group, rowID, item, placement);
}

void WorkspaceCardsPanel::rebuild() {
    m_rows = WorkspaceSidebarRows::build(m_app);
    // Off screen the list just changes; on screen inserts, moves and removals animate.
    const bool animate = isVisible();
    std::unordered_map<std::string, QPoint> drawnAt;
    if (animate) {
        layRowsNow();
        for (auto& [id, widget] : m_rowWidgets)
            drawnAt.emplace(id, widget->pos());
    }
    std::vector<SidebarRowWidget*> added;
    std::unordered_map<std::string, SidebarRowWidget*> kept;
    while (QLayoutItem* item = m_rowsLayout->takeAt(0))
        delete item;
    bool first = true;
    for (const WorkspaceSidebarRow& row : m_rows) {
        SidebarRowWidget* widget = nullptr;
        if (const auto found = m_rowWidgets.find(row.id); found != m_rowWidgets.end()) {
            widget = found->second;
            m_rowWidgets.erase(found);
        } else {
            widget = makeRowWidget(row);
            added.push_back(widget);
        }
        if (auto* cardWidget = qobject_cast<WorkspaceCard*>(widget)) {
            cardWidget->setRow(row.index, row.isGrouped);
            cardWidget->refresh();
        } else if (auto* headerWidget = qobject_cast<WorkspaceGroupHeader*>(widget)) {
            headerWidget->setGroup(row.group);
        }
        const int gap = (first ? 0 : 2) + int(row.topPadding());
        if (gap > 0)
            m_rowsLayout->addSpacing(gap);
        m_rowsLayout->addWidget(widget);
        widget->show();
        kept.emplace(row.id, widget);
        first = false;
    }
    // Rows that went (a closed workspace, a folded group's cards) may be inside their own event
    // handler right now, so they leave once it returns.
    for (auto& [id, widget] : m_rowWidgets) {
        if (animate) {
            // It fades out where it stood, then deletes itself.
            widget->raise();
            SidebarRowMotion::of(widget).fadeOutAndDelete();
        } else {
            widget->hide();
            widget->deleteLater();
        }
    }
    m_rowWidgets = std::move(kept);
    if (animate) {
        layRowsNow();
        for (auto& [id, widget] : m_rowWidgets) {
            if (const auto was = drawnAt.find(id); was != drawnAt.end() && was->second != widget->pos())
                SidebarRowMotion::of(widget).slide(QPointF(was->second - widget->pos()));
        }
        for (SidebarRowWidget* widget : added)
            SidebarRowMotion::of(widget).fadeIn();
    }
    m_count->setText(countText());
    m_count->setVisible(!m_app.tabs().empty());
    refreshAgentStates();
    refreshIndicators();
}

void WorkspaceCardsPanel::refreshAgentStates() {
    const auto states = WorkspaceSidebarRows::agentStates(m_app, std::chrono::system_clock::now());
    const auto& tabs = m_app.tabs();
    for (const WorkspaceSidebarRow& row : m_rows) {
        SidebarRowWidget* widget = rowWidget(row.id);
        if (row.kind == Kind::card) {
            if (row.index < int(states.size()))
                static_cast<WorkspaceCard*>(widget)->setAgentState(states[std::size_t(row.index)]);
            continue;
        }
        int waiting = 0;
        bool working = false;
        for (std::size_t i = 0; i < tabs.size() && i < states.size(); ++i) {
            if (tabs[i]->groupID() != row.group.id)
                continue;
            waiting += states[i].waiting;
            working = working || states[i].working.has_value();
        }
        static_cast<WorkspaceGroupHeader*>(widget)->setAgentSummary(waiting, working);
    }
}

void WorkspaceCardsPanel::refreshIndicators() {
    for (auto& [id, widget] : m_rowWidgets)
        widget->setDropIndicator(m_drag->indicator(id));
    const auto& landing = m_drag->landing();
    const auto* line = landing ? std::get_if<Landing::Line>(&landing->indicator) : nullptr;
    SidebarRowWidget* host = line ? rowWidget(landing->rowID) : nullptr;
    DropLine* current = dropLine();
    Presence* currentPresence = Presence::of(current);
    if (!host) {
        currentPresence->setShown(false, DS::hover());
        return;
    }
    layRowsNow();
    const QRectF row(host->mapTo(m_content, QPoint(0, 0)), QSizeF(host->size()));
    // A line that moves to another place fades out there while the other one fades in here.
    if (currentPresence->isShown() && current->geometry() != DropLine::lineRect(row, line->edge).toAlignedRect()) {
        currentPresence->setShown(false, DS::hover());
        m_currentLine = 1 - m_currentLine;
        current = dropLine();
    }
    current->place(row, line->edge);
    Presence::of(current)->setShown(true, DS::hover());
}

void WorkspaceCardsPanel::layRowsNow() {
    // The scroll area sizes its content and the content lays out its rows only when their layout
    // requests come round; slides and the drop line need the rows' places now.
    const int tall = std::max(m_content->height(), m_content->minimumSizeHint().height());
    if (tall != m_content->height())
        m_content->resize(m_content->width(), tall);
    m_content->layout()->activate();
    m_rowsLayout->activate();
}

void WorkspaceCardsPanel::refreshWhatsNew() {
    const auto note = m_app.runningReleaseNote();
    const auto& seen = m_app.settings().whatsNewSeenVersion;
    const bool shown = note && (!seen || QString::fromStdString(*seen) != note->version);
    if (shown && m_whatsNew && m_whatsNew->note() == *note)
        return;
    // Every change of the seen version moves the card with the bouncy spring; a card still
    // leaving when another arrives goes at once.
    if (m_whatsNew) {
        if (WhatsNewCard* leaving = leavingWhatsNewCard())
            leaving->finishTransition();
        m_leavingWhatsNew = m_whatsNew;
        m_whatsNew->leave();
        m_whatsNew = nullptr;
    }
    if (!shown)
        return;
    m_whatsNew = new WhatsNewCard(
        *note, m_app.theme(),
        [this] {
            m_app.markWhatsNewSeen();
            m_app.setActiveModal(AppModal(AppModal::WhatsNew{}));
        },
        [this] {
            const auto current = m_app.runningReleaseNote();
            if (!current)
                return;
            AppSettings settings = m_app.settings();
            settings.whatsNewSeenVersion = current->version.toStdString();
            m_app.setSettings(std::move(settings));
        },
        this);
    if (WhatsNewCard* leaving = leavingWhatsNewCard())
        leaving->finishTransition();
    m_whatsNewSlot->addWidget(m_whatsNew);
    m_whatsNew->show();
    m_whatsNew->enter();
}

void WorkspaceCardsPanel::refreshTheme() {
    const Theme& theme = m_app.theme();
    setInk(m_title, theme, 0.6);
    m_count->setColor(sidebarInk(theme, 0.38));
    m_newWorkspace->setStyle({theme, 24, 13});
    for (DropLine* line : m_dropLines)
        line->setTheme(theme);
    m_updateStrip->setTheme(theme);
    m_hostStatsView->setTheme(theme);
    if (m_whatsNew)
        m_whatsNew->setTheme(theme);
    m_bottomBar->refresh();
    for (auto& [id, widget] : m_rowWidgets) {
        if (auto* cardWidget = qobject_cast<WorkspaceCard*>(widget))
            cardWidget->refresh();
        else if (auto* headerWidget = qobject_cast<WorkspaceGroupHeader*>(widget))
            headerWidget->refresh();
    }
    update();
}

void WorkspaceCardsPanel::finishAnimations() {
    for (SidebarRowMotion* motion : m_rowsHost->findChildren<SidebarRowMotion*>())
        motion->finish();
    m_count->finish();
    if (m_whatsNew)
        m_whatsNew->finishTransition();
    if (WhatsNewCard* leaving = leavingWhatsNewCard())
        leaving->finishTransition();
    for (DropLine* line : m_dropLines)
        Presence::of(line)->finish();
    for (auto& [id, widget] : m_rowWidgets)
        widget->finishAnimations();
}

void WorkspaceCardsPanel::startDrag(const std::string& rowID) {
    const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                  [&](const WorkspaceSidebarRow& candidate) { return candidate.id == rowID; });
    SidebarRowWidget* source = rowWidget(rowID);
    if (row == m_rows.end() || !source)
        return;
    const bool isCard = row->kind == Kind::card;
    const Item item = isCard ? Item::workspace(row->tab->id()) : Item::group(row->group.id);
    const QString title = isCard ? QString::fromStdString(m_app.displayTitle(*row->tab))
                                 : QString::fromStdString(row->group.name);
    emit dragStarting(item);
    auto* drag = new QDrag(source);
    drag->setMimeData(m_drag->start(item).release());
    drag->setPixmap(WorkspaceDragPreview::render(
        title, isCard ? QStringLiteral("rectangle.split.2x1") : QStringLiteral("folder"), m_app.theme(),
        devicePixelRatioF()));
    drag->exec(Qt::MoveAction);
}

void WorkspaceCardsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), DesignPaint::vertical(QRectF(rect()), m_app.theme().backdrop()));
}

} // namespace kelvra
