#include "App/RootView.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "App/AppPageHost.h"
#include "App/EmptyStateView.h"
#include "App/LeaveThenDelete.h"
#include "App/SidebarNavMenu.h"
#include "SidebarViews/WorkspaceCardsPanel.h"
#include "App/TitleBarRow.h"
#include "App/ToastStack.h"
#include "App/WorkspacePaneArea.h"
#include "AppLockViews/AppLockFocusGate.h"
#include "AppLockViews/AppLockOverlay.h"
#include "AppLockViews/AppLockScreen.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/FilmGrain.h"
#include "DesignSystem/Presence.h"
#include "LaunchMenuViews/NewTabMenuLayer.h"
#include "LaunchMenuViews/PaneAgentMenuOverlay.h"
#include "PaneOverlays/ModalCardLayer.h"
#include "PaneViews/PaneDividerHandle.h"
#include "Terminal/TerminalSessionNotifications.h"

namespace kelvra {

namespace {

constexpr double grainIntensity = 0.035;
constexpr int splitTopPadding = 3;
// The divider's line takes this much of the row; its grip lies over both neighbours.
constexpr int dividerLine = int(PaneDividerHandle::lineThickness);
constexpr int dividerGrip = int(PaneDividerHandle::gripThickness);

QWidget* column(QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

constexpr double pageEnteringScale = 0.94;
constexpr double pageLeavingScale = 0.97;
void replaceIn(QWidget* holder, QPointer<QWidget>& slot, QWidget* widget) {
    delete slot.data();
    slot = widget;
    if (widget)
        holder->layout()->addWidget(widget);
}

} // namespace

RootView::RootView(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_layout(app), m_content(new QWidget), m_split(new QWidget(m_content)) {
    // The gates disable the content while they block, never hide it: the app lock's outside,
    // the account's inside.
    QWidget* accountGate = column(nullptr);
    accountGate->layout()->addWidget(m_content);
    m_lockGate = new AppLockFocusGate(app.appLock(), accountGate, this);

    m_workspaceSidebar = column(m_split);
    m_workspaceSidebar->setObjectName(QStringLiteral("workspaceSidebar"));
    // The workspace cards panel fills the column and places the navigation menu at its top.
    m_navMenu = new SidebarNavMenu(app);
    m_workspacePanel = new WorkspaceCardsPanel(app, m_layout.workspacePanelWidth());
    m_workspacePanel->setNavigationMenu(m_navMenu);
    m_workspaceSidebar->layout()->addWidget(m_workspacePanel);

    m_workspaceDivider = new PaneDividerHandle(
        true, app.theme(), false,
        {[this](double t) {
             m_layout.workspaceDividerChanged(t);
             layoutSplit();
         },
         [this] {
             m_layout.workspaceDividerEnded();
             layoutSplit();
         },
         [this] { m_layout.workspaceDividerDoubleTapped(); }, {}},
        m_split);

    m_centre = column(m_split);
    m_titleBar = new TitleBarRow(app, m_layout);
    m_centre->layout()->addWidget(m_titleBar);
    // The billing banner of the language-model account joins here, between the row and the content.

    m_toolDivider = new PaneDividerHandle(
        true, app.theme(), true,
        {[this](double t) {
             m_layout.toolDividerChanged(t, m_split->width());
             layoutSplit();
         },
         [this] {
             m_layout.toolDividerEnded();
             layoutSplit();
         },
         [this] { m_layout.toolDividerDoubleTapped(); }, {}},
        m_split);
    m_toolSidebar = column(m_split);
    m_toolSidebar->setObjectName(QStringLiteral("toolSidebar"));
    // The sidebars come and go from their own edges, fading; the split fades for the settings.
    new Presence(m_workspaceSidebar, 1.0, -1);
    new Presence(m_toolSidebar, 1.0, 1);
    new Presence(m_split, 1.0);

    // The overlays lie over the main content, inside the gates.
    m_newTabMenu = new NewTabMenuLayer(app, m_content);
    m_paneAgentMenu = new PaneAgentMenuOverlay(app, m_content);
    m_closeConfirmation = new ModalCardLayer(app, ModalCardLayer::Kind::closeConfirmation, m_content);
    m_openLink = new ModalCardLayer(app, ModalCardLayer::Kind::openLink, m_content);
    m_toasts = new ToastStack(app, m_content);

    m_lockOverlay = new AppLockOverlay(app.appLock(), app.theme(), this);
    m_lockOverlay->raise();
    m_content->installEventFilter(this);
    m_themeName = app.theme().name;

    connect(&m_app, &AppModel::settingsChanged, this, &RootView::layoutSplit);
    connect(&m_app, &AppModel::activeSidebarToolChanged, this, &RootView::layoutSplit);
    for (auto signal : {&AppModel::activeAppPageChanged, &AppModel::activeTabIndexChanged, &AppModel::tabsChanged})
        connect(&m_app, signal, this, &RootView::refreshCentre);
    connect(&m_app, &AppModel::settingsCategoryChanged, this, &RootView::refreshSettings);
    // A card coming up stands over what was there; the toasts stay above it.
    for (auto signal : {&AppModel::pendingPaneCloseChanged, &AppModel::pendingLinkOpenChanged})
        connect(&m_app, signal, this, [this] {
            for (QWidget* row : m_toasts->rows())
                row->raise();
        });
    connect(&m_app, &AppModel::themeChanged, this, &RootView::refreshTheme);
    connect(&m_app.account(), &KelvraAccountController::phaseChanged, this, &RootView::refreshAccountGate);
    connect(&m_app.appLock(), &AppLockController::phaseChanged, this, &RootView::refreshAccountGate);
    connect(&TerminalSessionNotifications::instance(), &TerminalSessionNotifications::terminalNotification, this,
            [this](TerminalSession* session, const QString& body) { showTerminalNotification(m_app, session, body); });

    applyColorScheme();
    refreshCentre();
    refreshSettings();
    refreshAccountGate();
}

RootView::~RootView() = default;

void RootView::setToolSidebarView(QWidget* view) { replaceIn(m_toolSidebar, m_toolView, view); }

void RootView::showTerminalNotification(AppModel& app, const TerminalSession* session, const QString& body) {
    if (body.isEmpty())
        return;
    if (app.isAgentPaneOnScreen(session))
        return;
    // A new notice each time, removed 4 s later by the model.
    app.showToast(body.toStdString(), ToastOptions{std::nullopt, false, std::nullopt, ToastKind::success, std::nullopt});
}

QPalette RootView::colorSchemePalette(const Theme& theme) {
    const Color lift = theme.isDark ? Color::grey(1) : Color::grey(0);
    const QColor background = theme.background.toQColor();
    const QColor foreground = theme.foreground.toQColor();
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const double text = group == QPalette::Disabled ? 0.35 : 1.0;
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::WindowText, theme.foreground.withOpacity(text).toQColor());
        palette.setColor(group, QPalette::Base, theme.background.mixed(lift, 0.04).toQColor());
        palette.setColor(group, QPalette::AlternateBase, theme.background.mixed(lift, 0.07).toQColor());
        palette.setColor(group, QPalette::Text, theme.foreground.withOpacity(text).toQColor());
        palette.setColor(group, QPalette::Button, theme.background.mixed(lift, 0.08).toQColor());
        palette.setColor(group, QPalette::ButtonText, theme.foreground.withOpacity(text).toQColor());
        palette.setColor(group, QPalette::BrightText, foreground);
        palette.setColor(group, QPalette::Highlight, theme.accent.toQColor());
        palette.setColor(group, QPalette::HighlightedText, background);
        palette.setColor(group, QPalette::ToolTipBase, theme.background.mixed(lift, 0.1).toQColor());
        palette.setColor(group, QPalette::ToolTipText, foreground);
        palette.setColor(group, QPalette::PlaceholderText, theme.foreground.withOpacity(0.35).toQColor());
        palette.setColor(group, QPalette::Link, theme.accent.toQColor());
        palette.setColor(group, QPalette::Light, theme.background.mixed(lift, 0.16).toQColor());
        palette.setColor(group, QPalette::Midlight, theme.background.mixed(lift, 0.12).toQColor());
        palette.setColor(group, QPalette::Mid, theme.background.mixed(lift, 0.24).toQColor());
        palette.setColor(group, QPalette::Dark, theme.background.mixed(lift, 0.32).toQColor());
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, theme.isDark ? 160 : 60));
    }
    return palette;
}

// There is no colour-scheme request to make of the window here; the application palette stands
// in, so the controls the platform draws follow the theme's darkness.
void RootView::applyColorScheme() {
    const QPalette palette = colorSchemePalette(m_app.theme());
    QApplication::setPalette(palette);
    // The platform may keep palettes of its own for its menus; the scheme covers them too.
    for (const char* className : {"QMenuBar", "QMenu"})
        QApplication::setPalette(palette, className);
}

RootView::CentreKey RootView::currentCentreKey() const {
    if (const auto& page = m_app.activeAppPage())
        return *page;
    if (const auto workspace = m_app.activeTab())
        return workspace->id();
    return std::monostate{};
}

void RootView::refreshCentre() {
    const CentreKey key = currentCentreKey();
    if (m_centreBuilt && key == m_centreKey)
        return;
    const bool pageLeaves = m_centreBuilt && std::holds_alternative<AppPage>(m_centreKey);
    m_centreBuilt = true;
    m_centreKey = key;
    if (QWidget* old = m_centreContent) {
        m_centreContent = nullptr;
        if (pageLeaves && old->isVisible()) {
            // A page leaves fading and shrinking to 0.97, over its place, while the next one comes.
            m_centre->layout()->removeWidget(old);
            delete Presence::of(old);
            new Presence(old, pageLeavingScale);
            old->raise();
            leaveThenDelete(old, Presence::of(old), DS::structural());
        } else {
            delete old;
        }
    }
    const auto* page = std::get_if<AppPage>(&key);
    if (page)
        m_centreContent = new AppPageHost(m_app, *page);
    else if (std::holds_alternative<Uuid>(key))
        m_centreContent = new WorkspacePaneArea(m_app, m_app.activeTab());
    else
        m_centreContent = new EmptyStateView(m_app);
    if (page) {
        // A page enters fading and growing from 0.94 about its centre.
        auto* presence = new Presence(m_centreContent, pageEnteringScale);
        presence->setShownNow(false);
        m_centre->layout()->addWidget(m_centreContent);
        presence->setShown(true, DS::structural());
    } else {
        m_centre->layout()->addWidget(m_centreContent);
    }
    static_cast<QVBoxLayout*>(m_centre->layout())->setStretchFactor(m_centreContent, 1);
}

// The settings view itself joins here; until then its place shows the chosen category.
void RootView::refreshSettings() {
    const auto& category = m_app.settingsCategory();
    if (m_settingsView) {
        leaveThenDelete(m_settingsView, Presence::of(m_settingsView), DS::hover());
        m_settingsView = nullptr;
    }
    if (category) {
        const Theme& theme = m_app.theme();
        m_settingsView = new TitlePage(theme, QString::fromUtf8(iconName(*category).data(), int(iconName(*category).size())),
                                       QStringLiteral("Settings"), QString::fromStdString(title(*category)),
                                       theme.accent.toQColor(), m_content);
        m_settingsView->setGeometry(m_content->rect());
        // The settings fade in over the split layout's place, which fades out.
        auto* presence = new Presence(m_settingsView, 1.0);
        presence->setShownNow(false);
        presence->setShown(true, DS::hover());
    }
    // The split layout and what floats over it are gone while the settings are shown.
    Presence::of(m_split)->setShown(!category, DS::hover());
    raiseOverlays();
}

void RootView::raiseOverlays() {
    m_newTabMenu->raise();
    m_paneAgentMenu->raise();
    m_closeConfirmation->raise();
    m_openLink->raise();
    for (QWidget* row : m_toasts->rows())
        row->raise();
}

void RootView::refreshTheme() {
    if (m_themeName == m_app.theme().name)
        return;
    m_themeName = m_app.theme().name;
    applyColorScheme();
    m_lockOverlay->setTheme(m_app.theme());
    m_workspaceDivider->setTheme(m_app.theme());
    m_toolDivider->setTheme(m_app.theme());
    // Pages and the empty state are drawn in the theme they were made with.
    if (!std::holds_alternative<Uuid>(m_centreKey)) {
        m_centreBuilt = false;
        refreshCentre();
    }
    refreshSettings();
    update();
}

// In this build's account phase the account gate never blocks; it disables the content
// (without hiding it) whenever it does.
void RootView::refreshAccountGate() { m_content->setEnabled(!m_app.isAccountGateBlocking()); }

void RootView::layoutSplit() {
    const AppSettings& settings = m_app.settings();
    const int available = m_split->width();
    const int height = m_split->height();
    const bool showWorkspaces = settings.showVerticalTabsPanel;
    const bool showTools = settings.showToolSidebar && m_app.activeSidebarTool().has_value();
    int x = 0;
    Presence::of(m_workspaceSidebar)->setShown(showWorkspaces, DS::structural());
    m_workspaceDivider->setVisible(showWorkspaces);
    if (showWorkspaces) {
        const int width = int(std::lround(m_layout.workspacePanelWidth()));
        m_workspacePanel->setRequestedWidth(width);
        m_workspaceSidebar->setGeometry(0, 0, width, height);
        x = width + dividerLine;
        m_workspaceDivider->setGeometry(width + dividerLine / 2 - dividerGrip / 2, 0, dividerGrip, height);
    }
    int right = available;
    Presence::of(m_toolSidebar)->setShown(showTools, DS::structural());
    m_toolDivider->setVisible(showTools);
    if (showTools) {
        const int width = int(std::lround(m_layout.toolSidebarWidth(available)));
        m_toolSidebar->setGeometry(available - width, 0, width, height);
        right = available - width - dividerLine;
        m_toolDivider->setGeometry(right + dividerLine / 2 - dividerGrip / 2, 0, dividerGrip, height);
    }
    m_centre->setGeometry(x, 0, std::max(0, right - x), height);
    m_workspaceDivider->raise();
    m_toolDivider->raise();
}

void RootView::resizeEvent(QResizeEvent* event) {
    m_lockGate->setGeometry(rect());
    QWidget::resizeEvent(event);
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::Resize) {
        m_split->setGeometry(0, splitTopPadding, m_content->width(), m_content->height() - splitTopPadding);
        if (m_settingsView)
            m_settingsView->setGeometry(m_content->rect());
        layoutSplit();
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area(rect());
    painter.fillRect(area, DesignPaint::vertical(area, m_app.theme().backdrop()));
    filmGrain(painter, area, grainIntensity);
}

} // namespace kelvra
