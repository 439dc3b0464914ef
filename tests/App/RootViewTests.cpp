// The main window's root view driven as a user drives it: divider drags and double clicks, the
// title bar row's buttons, the centre column, the empty state and the navigation menu.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "App/AppPageHost.h"
#include "App/EmptyStateView.h"
#include "App/RootLayout.h"
#include "App/SidebarNavMenu.h"
#include "App/TitleBarRow.h"
#include "App/WorkspacePaneArea.h"
#include "AppLockViews/AppLockFocusGate.h"
#include "AppLockViews/AppLockOverlay.h"
#include "AppLockViews/AppLockScreen.h"
#include "Blocks/ModalKeyCapture.h"
#include "DesignSystem/Presence.h"
#include "LaunchMenuViews/NewTabMenuLayer.h"
#include "LaunchMenuViews/NewTabMenuView.h"
#include "LaunchMenuViews/PaneAgentMenuOverlay.h"
#include "PaneViews/PaneAgentMenuAnchor.h"
#include "PaneViews/PaneCardHost.h"
#include "PaneViews/PaneContainerView.h"
#include "PaneViews/PaneDividerHandle.h"
#include "PaneViews/PaneTabStrip.h"
#include "PaneViews/PaneTreeView.h"
#include "ShellFixture.h"
#include "TerminalViews/TerminalPaneView.h"
#include "support/QtWait.h"

namespace kelvra::test {

namespace {

QPoint centreIn(const QWidget* widget) {
    return widget->mapTo(widget->window(), widget->rect().center());
}

void editSettings(AppModel& app, const std::function<void(AppSettings&)>& edit) {
    AppSettings settings = app.settings();
    edit(settings);
    app.setSettings(std::move(settings));
}

class RootViewTest : public ShellTest {
public:
    QWindow* handle() const { return window->windowHandle(); }

    // Presses the divider's grip, moves it by dx and releases it.
    void drag(PaneDividerHandle* divider, int dx) {
        const QPoint grip = centreIn(divider);
        QTest::mouseMove(handle(), grip);
        QTest::mousePress(handle(), Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle(), grip + QPoint(dx / 2, 0));
        QTest::mouseMove(handle(), grip + QPoint(dx, 0));
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, grip + QPoint(dx, 0));
    }
    void doubleClick(PaneDividerHandle* divider) {
        const QPoint grip = centreIn(divider);
        QTest::mouseMove(handle(), grip);
        QTest::mouseDClick(handle(), Qt::LeftButton, {}, grip);
    }
};

} // namespace

// The width rules of both sidebars, one case per row: the settings before, the window's width,
// what the user does, and the widths shown and stored afterwards.
TEST_F(RootViewTest, SidebarWidthsFollowTheirRulesThroughTheDividers) {
    struct Case {
        const char* name;
        double storedWorkspace;
        double storedTool;
        bool workspaceShown;
        int windowWidth;
        std::function<void(RootViewTest&)> act;
        double shownWorkspace;
        double storedWorkspaceAfter;
        double shownTool;
        double storedToolAfter;
    };
    const std::vector<Case> cases = {
        {"900 wide with the workspace sidebar", 260, 400, true, 900, {}, 260, 260, 288, 400},
        {"900 wide without the workspace sidebar", 260, 600, false, 900, {}, 260, 260, 520, 600},
        {"workspace divider 500 to the right", 260, 336, true, 1400,
         [](RootViewTest& t) { t.drag(t.root().workspaceDivider(), 500); }, 420, 420, 336, 336},
        {"workspace divider 500 to the left", 260, 336, true, 1400,
         [](RootViewTest& t) { t.drag(t.root().workspaceDivider(), -500); }, 200, 200, 336, 336},
        {"a stored 100 shows 200 and stays", 100, 336, true, 1400, {}, 200, 100, 336, 336},
        {"double click on the workspace divider", 380, 336, true, 1400,
         [](RootViewTest& t) { t.doubleClick(t.root().workspaceDivider()); }, 260, 260, 336, 336},
        {"tool divider 100 to the left widens", 260, 336, true, 1400,
         [](RootViewTest& t) { t.drag(t.root().toolDivider(), -100); }, 260, 260, 436, 436},
        {"tool divider far to the right stops at 288", 260, 336, true, 1400,
         [](RootViewTest& t) { t.drag(t.root().toolDivider(), 300); }, 260, 260, 288, 288},
        {"tool divider far to the left leaves the centre 380", 260, 336, true, 1400,
         [](RootViewTest& t) { t.drag(t.root().toolDivider(), -900); }, 260, 260, 1400 - 380 - 260, 1400 - 380 - 260},
        {"double click on the tool divider", 260, 500, true, 1400,
         [](RootViewTest& t) { t.doubleClick(t.root().toolDivider()); }, 260, 260, 336, 336},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editSettings(*app, [&](AppSettings& s) {
            s.workspacePanelWidth = c.storedWorkspace;
            s.toolSidebarWidth = c.storedTool;
            s.showVerticalTabsPanel = c.workspaceShown;
            s.showToolSidebar = true;
        });
        app->setActiveSidebarTool(SidebarTool::files);
        showWindow({c.windowWidth, 700});
        if (c.act)
            c.act(*this);
        QApplication::processEvents();
        if (c.workspaceShown) {
            EXPECT_EQ(root().workspaceSidebar()->width(), int(c.shownWorkspace));
        }
        EXPECT_EQ(root().layoutRules().workspacePanelWidth(), c.shownWorkspace);
        EXPECT_EQ(app->settings().workspacePanelWidth, c.storedWorkspaceAfter);
        EXPECT_EQ(root().toolSidebar()->width(), int(c.shownTool));
        EXPECT_EQ(app->settings().toolSidebarWidth, c.storedToolAfter);
        EXPECT_FALSE(root().layoutRules().workspacePanelDragWidth());
        EXPECT_FALSE(root().layoutRules().toolSidebarDragWidth());
        window.reset();
    }
}

TEST_F(RootViewTest, AnUnmeasuredWindowShowsTheToolSidebarAtItsStoredWidthOr288) {
    RootLayout layout(*app);
    for (auto [stored, shown] : std::vector<std::pair<double, double>>{{336, 336}, {100, 288}, {2000, 2000}}) {
        editSettings(*app, [width = stored](AppSettings& s) { s.toolSidebarWidth = width; });
        EXPECT_EQ(layout.toolSidebarWidth(0), shown) << stored;
    }
}

TEST_F(RootViewTest, ADividerDragWithoutMovementWritesNothing) {
    editSettings(*app, [](AppSettings& s) { s.workspacePanelWidth = 100; });
    showWindow();
    const QPoint grip = centreIn(root().workspaceDivider());
    QTest::mousePress(handle(), Qt::LeftButton, {}, grip);
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, grip);
    EXPECT_EQ(app->settings().workspacePanelWidth, 100);
}

TEST_F(RootViewTest, TheTitleBarRowShowsThePageTheTabStripOrTheName) {
    showWindow();
    TitleBarRow* row = root().titleBar();
    EXPECT_EQ(row->middle(), TitleBarRow::Middle::appName);
    auto labels = [&] {
        QStringList texts;
        for (QLabel* label : row->middleWidget()->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Kelvra")});

    const auto workspace = addWorkspace(2);
    app->setActiveTabIndex(0);
    ASSERT_EQ(row->middle(), TitleBarRow::Middle::paneTabs);
    auto* strip = row->middleWidget()->findChild<PaneTabStrip*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->cells().size(), 2u);

    app->openAppPage(AppPage::plugins);
    EXPECT_EQ(row->middle(), TitleBarRow::Middle::page);
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Plugins"), QStringLiteral("// extend kelvra — coming soon")}));

    // Another workspace gets a fresh strip.
    app->leaveAppPage();
    QPointer<QWidget> first = row->middleWidget()->findChild<PaneTabStrip*>();
    addWorkspace(1);
    app->setActiveTabIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(row->middleWidget()->findChild<PaneTabStrip*>(), nullptr);
}

TEST_F(RootViewTest, TheWorkspacesToggleHidesTheSidebarAndLeavesRoomForTheWindowButtons) {
    showWindow();
    TitleBarRow* row = root().titleBar();
    EXPECT_EQ(row->workspacesToggle()->toolTip(), QStringLiteral("Toggle workspaces panel"));
    EXPECT_EQ(row->leadingSpace(), 0);
    EXPECT_TRUE(root().workspaceSidebar()->isVisible());
    QTest::mouseClick(row->workspacesToggle(), Qt::LeftButton);
    EXPECT_FALSE(app->settings().showVerticalTabsPanel);
    EXPECT_TRUE(Presence::of(root().workspaceSidebar())->isMoving()) << "it leaves toward its edge";
    EXPECT_TRUE(waitUntil([&] { return !root().workspaceSidebar()->isVisible(); }));
    EXPECT_EQ(row->leadingSpace(), TitleBarRow::leadingSpaceWithoutSidebar);
    QTest::mouseClick(row->workspacesToggle(), Qt::LeftButton);
    EXPECT_TRUE(app->settings().showVerticalTabsPanel);
    EXPECT_TRUE(root().workspaceSidebar()->isVisible());
}

TEST_F(RootViewTest, TheToolsToggleLeavesTheToolOrShowsTheSidebarOnOne) {
    struct Case {
        const char* name;
        bool shownBefore;
        std::optional<SidebarTool> toolBefore;
        bool shownAfter;
        std::optional<SidebarTool> toolAfter;
    };
    const std::vector<Case> cases = {
        {"git shown: the tool is left, the sidebar stays enabled", true, SidebarTool::git, true, std::nullopt},
        {"enabled without a tool: files", true, std::nullopt, true, SidebarTool::files},
        {"disabled with search chosen: enabled on search", false, SidebarTool::search, true, SidebarTool::search},
    };
    showWindow();
    QAbstractButton* toggle = root().titleBar()->toolsToggle();
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Toggle tools sidebar"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->setActiveSidebarTool(c.toolBefore);
        editSettings(*app, [&](AppSettings& s) { s.showToolSidebar = c.shownBefore; });
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(app->settings().showToolSidebar, c.shownAfter);
        EXPECT_EQ(app->activeSidebarTool(), c.toolAfter);
        EXPECT_TRUE(waitUntil([&] { return root().toolSidebar()->isVisible() == c.toolAfter.has_value(); }));
    }
}

TEST_F(RootViewTest, TheCentreColumnShowsAPageAWorkspaceOrTheEmptyState) {
    showWindow();
    EXPECT_NE(qobject_cast<EmptyStateView*>(root().centreContent()), nullptr);

    const auto workspace = addWorkspace(2);
    app->setActiveTabIndex(0);
    auto* area = qobject_cast<WorkspacePaneArea*>(root().centreContent());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tab(), workspace);

    // Switching pane tabs gives a fresh drag controller each time.
    PaneDragController* first = &area->treeView().dragController();
    app->activatePaneTab(1, workspace.get());
    QApplication::processEvents();
    PaneDragController* second = &area->treeView().dragController();
    EXPECT_NE(first, second);
    app->activatePaneTab(0, workspace.get());
    QApplication::processEvents();
    EXPECT_NE(&area->treeView().dragController(), second);
    EXPECT_EQ(root().centreContent(), area) << "a pane tab switch keeps the workspace's area";

    // A page replaces the area, and coming back builds a new one.
    app->openAppPage(AppPage::dashboard);
    auto* host = qobject_cast<AppPageHost*>(root().centreContent());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->page(), AppPage::dashboard);
    QPointer<AppPageHost> kept = host;
    app->setAgentStateGeneration(app->agentStateGeneration() + 1);
    editSettings(*app, [](AppSettings& s) { s.fontSize = 14; });
    EXPECT_EQ(root().centreContent(), kept.data()) << "the page stays while shown";
    app->openAppPage(AppPage::routines);
    EXPECT_NE(root().centreContent(), kept.data());
    EXPECT_TRUE(waitUntil([&] { return kept.isNull(); })) << "the old page goes once it has left";
    app->openAppPage(AppPage::dashboard);
    EXPECT_NE(root().centreContent(), nullptr);
    app->leaveAppPage();
    EXPECT_NE(qobject_cast<WorkspacePaneArea*>(root().centreContent()), nullptr);
}

TEST_F(RootViewTest, AWorkspaceWithoutPaneTabsIsKeyedByItsOwnId) {
    auto workspace = std::make_shared<WorkspaceTab>(WorkspaceTab::Fields{Uuid::random(), {}, {}, {}, {}, {}, {}, {}, {}});
    EXPECT_EQ(WorkspacePaneArea::identity(*workspace), workspace->id());
    const auto withTabs = addWorkspace(2);
    withTabs->setActivePaneTabIndex(1);
    EXPECT_EQ(WorkspacePaneArea::identity(*withTabs), withTabs->paneTabs()[1].id);
}

TEST_F(RootViewTest, TheSettingsTakeTheSplitLayoutsPlace) {
    showWindow();
    app->setSettingsCategory(SettingsCategory::appearance);
    ASSERT_NE(root().settingsView(), nullptr);
    EXPECT_TRUE(Presence::of(root().settingsView())->isMoving()) << "the settings fade in";
    EXPECT_TRUE(waitUntil([&] { return !root().splitLayout()->isVisible(); }));
    QPointer<QWidget> settings = root().settingsView();
    app->setSettingsCategory(std::nullopt);
    EXPECT_EQ(root().settingsView(), nullptr);
    EXPECT_TRUE(root().splitLayout()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return settings.isNull(); })) << "the settings fade out, then go";
}

TEST_F(RootViewTest, EmptyStateHintsFollowRebindingsAndCloseUp) {
    showWindow();
    auto* empty = qobject_cast<EmptyStateView*>(root().centreContent());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->hintLabels(),
              (std::vector<QString>{QStringLiteral("new workspace"), QStringLiteral("new tab"), QStringLiteral("split pane")}));
    ASSERT_EQ(empty->hintKeys().size(), 3u);
    const QString newTabKeys = empty->hintKeys()[1];
    EXPECT_EQ(newTabKeys, *app->shortcutHint(ShortcutAction::newTab));
    // A rebinding shows at once.
    editSettings(*app, [](AppSettings& s) {
        s.shortcutOverrides[std::string(rawValue(ShortcutAction::newTab))] = KeyChord{"y", ModifierFlag::command | ModifierFlag::shift};
    });
    EXPECT_NE(empty->hintKeys()[1], newTabKeys);
    EXPECT_EQ(empty->hintKeys()[1], *app->shortcutHint(ShortcutAction::newTab));
    editSettings(*app, [](AppSettings& s) { s.shortcutOverrides[std::string(rawValue(ShortcutAction::newTab))] = KeyChord{}; });
    EXPECT_EQ(empty->hintLabels(), (std::vector<QString>{QStringLiteral("new workspace"), QStringLiteral("split pane")}));
    editSettings(*app, [](AppSettings& s) {
        for (ShortcutAction action : {ShortcutAction::newWorkspace, ShortcutAction::splitRight})
            s.shortcutOverrides[std::string(rawValue(action))] = KeyChord{};
    });
    EXPECT_TRUE(empty->hintLabels().empty());
    EXPECT_FALSE(empty->hintRow()->isVisible());
}

TEST_F(RootViewTest, EveryNewEmptyStateAppearsFromTheHiddenValues) {
    showWindow();
    for (int round = 0; round < 2; ++round) {
        auto* empty = qobject_cast<EmptyStateView*>(root().centreContent());
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->appearProgress(), 0);
        ASSERT_TRUE(waitUntil([&] { return empty->appeared() && empty->appearProgress() == 1; }));
        // Leaving for a page and coming back builds a new one.
        app->openAppPage(AppPage::skills);
        app->leaveAppPage();
    }
}

TEST_F(RootViewTest, NewWorkspaceOpensThePresetWizardAndNothingElse) {
    showWindow();
    auto* empty = qobject_cast<EmptyStateView*>(root().centreContent());
    ASSERT_NE(empty, nullptr);
    QTest::mouseClick(empty->newWorkspaceButton(), Qt::LeftButton, {}, empty->newWorkspaceButton()->rect().center());
    ASSERT_TRUE(app->activeModal());
    EXPECT_NE(app->activeModal()->as<AppModal::PresetWizard>(), nullptr);
    EXPECT_TRUE(app->tabs().empty());
    EXPECT_EQ(root().centreContent(), empty);
}

TEST_F(RootViewTest, PlainTerminalReplacesTheEmptyStateWithTheNewWorkspace) {
    showWindow();
    auto* empty = qobject_cast<EmptyStateView*>(root().centreContent());
    ASSERT_NE(empty, nullptr);
    QTest::mouseClick(empty->plainTerminalButton(), Qt::LeftButton, {}, empty->plainTerminalButton()->rect().center());
    ASSERT_EQ(app->tabs().size(), 1u);
    auto* area = qobject_cast<WorkspacePaneArea*>(root().centreContent());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->tab(), app->tabs().front());
    const Uuid pane = app->tabs().front()->allLeafIDs().front();
    ASSERT_NE(app->terminalSessions().find(pane), nullptr);
    EXPECT_TRUE(app->terminalSessions().find(pane)->isNativeTerminal());
    window.reset();
    app->closeTab(0);
    EXPECT_TRUE(waitUntil([&] { return app->terminalSessions().find(pane) == nullptr; }));
}

TEST_F(RootViewTest, TerminalNotificationsFromPanesOffScreenBecomeToasts) {
    RootView::showTerminalNotification(*app, nullptr, QString());
    EXPECT_TRUE(app->toasts().empty());
    RootView::showTerminalNotification(*app, nullptr, QStringLiteral("hello"));
    RootView::showTerminalNotification(*app, nullptr, QStringLiteral("hello"));
    ASSERT_EQ(app->toasts().size(), 2u) << "an existing toast is never replaced";
    EXPECT_EQ(app->toasts().front().text, "hello");
    EXPECT_EQ(app->toasts().front().kind, ToastKind::success);
    scheduler->advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(app->toasts().size(), 2u);
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(app->toasts().empty());
}

TEST_F(RootViewTest, NavigationRowsToggleTheirPagesOneSelectedAtATime) {
    showWindow();
    SidebarNavMenu* menu = root().navigationMenu();
    ASSERT_EQ(menu->rows().size(), 6u);
    std::vector<AppPage> order;
    for (SidebarNavRow* row : menu->rows())
        order.push_back(row->page());
    EXPECT_EQ(order, std::vector<AppPage>(allAppPages().begin(), allAppPages().end()));
    auto selected = [&] {
        std::vector<AppPage> pages;
        for (SidebarNavRow* row : menu->rows())
            if (row->isSelected())
                pages.push_back(row->page());
        return pages;
    };
    EXPECT_TRUE(selected().empty());
    QTest::mouseClick(menu->row(AppPage::dashboard), Qt::LeftButton);
    EXPECT_EQ(app->activeAppPage(), AppPage::dashboard);
    EXPECT_EQ(selected(), std::vector<AppPage>{AppPage::dashboard});
    QTest::mouseClick(menu->row(AppPage::routines), Qt::LeftButton);
    EXPECT_EQ(selected(), std::vector<AppPage>{AppPage::routines});
    QTest::mouseClick(menu->row(AppPage::routines), Qt::LeftButton);
    EXPECT_FALSE(app->activeAppPage());
    EXPECT_TRUE(selected().empty());
    // The plugins row toggles its page like every other.
    QTest::mouseClick(menu->row(AppPage::plugins), Qt::LeftButton);
    EXPECT_EQ(app->activeAppPage(), AppPage::plugins);
    EXPECT_EQ(menu->row(AppPage::skills)->toolTip(),
              QStringLiteral("Agent playbooks — attach one with # in any agent pane"));
}

TEST_F(RootViewTest, TheDashboardBadgeCountsRunningSessions) {
    struct Case {
        int count;
        std::optional<QString> text;
        QString help;
    };
    const std::vector<Case> cases = {
        {0, std::nullopt, QStringLiteral("0 agent sessions running")},
        {1, QStringLiteral("1"), QStringLiteral("1 agent session running")},
        {3, QStringLiteral("3"), QStringLiteral("3 agent sessions running")},
        {99, QStringLiteral("99"), QStringLiteral("99 agent sessions running")},
        {100, QStringLiteral("99+"), QStringLiteral("100 agent sessions running")},
    };
    SidebarNavMenu menu(*app);
    SidebarNavRow* dashboard = menu.row(AppPage::dashboard);
    for (const Case& c : cases) {
        EXPECT_EQ(SidebarNavRow::badgeText(c.count), c.text) << c.count;
        EXPECT_EQ(SidebarNavRow::badgeHelp(c.count), c.help) << c.count;
        dashboard->setBadgeCount(c.count);
        EXPECT_EQ(dashboard->badgeRect().isEmpty(), !c.text) << "no space is kept without a badge";
    }
    EXPECT_EQ(menu.row(AppPage::skills)->badgeCount(), 0);
}

TEST_F(RootViewTest, TheWindowCannotBeMadeSmallerThan900By560) {
    showWindow({1200, 800});
    window->resize(400, 300);
    QApplication::processEvents();
    EXPECT_GE(window->width(), MainWindow::minimumWidth);
    EXPECT_GE(window->height(), MainWindow::minimumHeight);
    EXPECT_EQ(window->minimumSize(), QSize(900, 560));
}

// Pictures to look at: the window behind the lock screen and the empty state, dark and light.
TEST_F(RootViewTest, PicturesOfTheLockedWindowAndTheEmptyState) {
    for (const std::string theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        setTheme(theme);
        showWindow({1200, 760});
        auto* empty = qobject_cast<EmptyStateView*>(root().centreContent());
        ASSERT_NE(empty, nullptr);
        ASSERT_TRUE(waitUntil([&] { return empty->appeared() && empty->appearProgress() == 1; }));
        const QImage picture = savePicture("empty-state-" + theme);
        EXPECT_FALSE(picture.isNull());
        EXPECT_EQ(root().lockOverlay()->screen(), nullptr);
        window.reset();
    }
    ASSERT_FALSE(app->appLock().completeSetup(QStringLiteral("correct horse"), QStringLiteral("correct horse")));
    addWorkspace(2);
    app->setActiveTabIndex(0);
    for (const std::string theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        setTheme(theme);
        showWindow({1200, 760});
        app->appLock().lock();
        ASSERT_TRUE(app->appLock().isBlocking());
        ASSERT_NE(root().lockOverlay()->screen(), nullptr);
        root().lockOverlay()->finishAnimations();
        EXPECT_FALSE(root().lockGate()->content()->isEnabled()) << "the content is disabled, not hidden";
        EXPECT_TRUE(root().lockGate()->content()->isVisible());
        savePicture("locked-" + theme);
        ASSERT_FALSE(app->appLock().unlock(QStringLiteral("correct horse")));
        window.reset();
    }
}

} // namespace kelvra::test

namespace kelvra::test {

// A real shell in a workspace in the background asks for a desktop notification; an empty body
// asks for nothing.
TEST_F(RootViewTest, AShellInABackgroundWorkspaceNotifiesThroughAToast) {
    showWindow();
    const auto shown = app->addTab(std::nullopt, /*focus=*/true, /*nativeTerminal=*/true);
    const auto background = app->addTab(std::nullopt, /*focus=*/false, /*nativeTerminal=*/true);
    ASSERT_EQ(app->activeTab(), shown);
    TerminalSession* shell = app->terminalSessions().find(background->allLeafIDs().front());
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shell->isShellRunning(); }));

    shell->sendRaw("printf '\\033]9;\\007'; printf '\\033]9;hello\\007'\n");
    ASSERT_TRUE(waitUntil([&] { return !app->toasts().empty(); }));
    ASSERT_EQ(app->toasts().size(), 1u) << "the empty body shows nothing";
    EXPECT_EQ(app->toasts().front().text, "hello");
    EXPECT_EQ(app->toasts().front().kind, ToastKind::success);
    scheduler->advance(AppModel::toastLifetime);
    EXPECT_TRUE(app->toasts().empty());

    // The shown workspace: its tab strip in the title bar row, its shell's grid in the pane area.
    TerminalSession* shownShell = app->terminalSessions().find(shown->allLeafIDs().front());
    ASSERT_TRUE(waitUntil([&] { return shownShell->isShellRunning(); }));
    shownShell->sendRaw("echo ready\n");
    QTest::qWait(300); // only for the picture: the echo reaches the grid
    savePicture("workspace-Dark");

    window.reset();
    std::vector<Uuid> panes;
    for (const auto& workspace : app->tabs())
        panes.push_back(workspace->allLeafIDs().front());
    while (!app->tabs().empty())
        app->closeTab(0);
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(panes.begin(), panes.end(), [&](const Uuid& pane) { return !app->terminalSessions().find(pane); });
    }));
}

} // namespace kelvra::test

namespace kelvra::test {

// The navigation rows move between their looks: hover and selection on the hover spring, the
// running-sessions badge entering, rolling its digits and leaving on the bouncy one.
TEST_F(RootViewTest, NavigationRowsAnimateHoverSelectionAndTheirBadge) {
    showWindow();
    SidebarNavRow* skills = root().navigationMenu()->row(AppPage::skills);
    ASSERT_NE(skills, nullptr);
    const QPoint centre = skills->mapTo(window.get(), skills->rect().center());
    QTest::mouseMove(window->windowHandle(), centre);
    ASSERT_TRUE(waitUntil([&] { return skills->hovering(); }));
    EXPECT_LT(skills->hoverAmount(), 1) << "the hover look comes in, not at once";
    ASSERT_TRUE(waitUntil([&] { return skills->hoverAmount() == 1; }));
    app->openAppPage(AppPage::skills);
    EXPECT_LT(skills->selectionAmount(), 1);
    ASSERT_TRUE(waitUntil([&] { return skills->selectionAmount() == 1; }));
    app->leaveAppPage();
    ASSERT_TRUE(waitUntil([&] { return skills->selectionAmount() == 0; }));

    SidebarNavRow* dashboard = root().navigationMenu()->row(AppPage::dashboard);
    dashboard->setBadgeCount(0);
    dashboard->finishAnimations();
    EXPECT_TRUE(dashboard->badgeRect().isEmpty());
    dashboard->setBadgeCount(1);
    EXPECT_LT(dashboard->badgePresence(), 1) << "the badge grows in";
    ASSERT_TRUE(waitUntil([&] { return dashboard->badgePresence() == 1; }));
    dashboard->setBadgeCount(3);
    EXPECT_LT(dashboard->badgeRoll(), 1) << "the digits roll to the new count";
    ASSERT_TRUE(waitUntil([&] { return dashboard->badgeRoll() == 1; }));
    dashboard->setBadgeCount(0);
    EXPECT_FALSE(dashboard->badgeRect().isEmpty()) << "it shrinks away showing its last count";
    ASSERT_TRUE(waitUntil([&] { return dashboard->badgeRect().isEmpty(); })) << "then no space is kept";
}

} // namespace kelvra::test

namespace kelvra::test {
namespace {

// The root view shows the new-tab menu under the strip's real button and the agent menu at the
// button a pane header publishes; each closes from outside and takes the pane agent capture along.
TEST_F(RootViewTest, TheLaunchMenusStandAtTheirButtons) {
    showWindow();
    const auto workspace = addWorkspace(2);
    app->setActiveTabIndex(0);
    // The strip may be built anew while the menu comes and goes; the button is looked up each time.
    const auto newTabButton = [&] {
        return root().titleBar()->middleWidget()->findChild<PaneTabStrip*>()->newTabButton();
    };
    const auto click = [&] {
        QTest::mouseMove(handle(), centreIn(newTabButton()));
        QTest::mouseClick(handle(), Qt::LeftButton, {}, centreIn(newTabButton()));
    };
    ASSERT_NE(root().titleBar()->middleWidget()->findChild<PaneTabStrip*>(), nullptr);
    click();
    ASSERT_TRUE(app->isNewTabMenuOpen());
    ASSERT_NE(root().titleBar()->middleWidget()->findChild<PaneTabStrip*>(), nullptr);
    NewTabMenuLayer* layer = root().newTabMenuOverlay();
    NewTabMenuView* menu = layer->menu();
    ASSERT_NE(menu, nullptr);
    const QRect anchor(layer->mapFrom(layer->window(), newTabButton()->mapTo(layer->window(), QPoint())),
                       newTabButton()->size());
    const QRect panel(menu->mapTo(layer, menu->panelGeometry().topLeft()), menu->panelGeometry().size());
    EXPECT_EQ(QPointF(panel.topLeft()), NewTabMenu::placement(QRectF(anchor), layer->width()));
    // The button pressed again closes the menu.
    click();
    EXPECT_FALSE(app->isNewTabMenuOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(layer->menu(), nullptr);

    auto* header = new QPushButton(root().centreContent());
    header->setGeometry(40, 40, 24, 24);
    header->show();
    const Uuid pane = workspace->paneTabs().front().focusedPaneID;
    publishPaneAgentMenuAnchor(header, pane);
    app->togglePaneAgentMenu(pane, {800, 400});
    PaneAgentMenuOverlay* overlay = root().paneAgentMenuOverlay();
    ASSERT_NE(overlay->card(), nullptr);
    EXPECT_TRUE(ModalKeyCapture::isActive());
    QTest::keyClick(handle(), Qt::Key_Escape);
    EXPECT_EQ(app->paneAgentMenuPaneID(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(overlay->card(), nullptr);
    EXPECT_FALSE(ModalKeyCapture::isActive());
}

} // namespace

// Two real shells side by side: each card shows its session's terminal view under its header,
// and a click into the other pane's terminal focuses that pane.
TEST_F(RootViewTest, RealShellsAreTheContentOfTheirPaneCards) {
    showWindow();
    const auto shown = app->addTab(std::nullopt, /*focus=*/true, /*nativeTerminal=*/true);
    const Uuid first = shown->allLeafIDs().front();
    const std::optional<Uuid> second = app->addTerminalPane(first, {1000, 700});
    ASSERT_TRUE(second);
    for (const Uuid& pane : {first, *second}) {
        TerminalSession* shell = app->terminalSessions().find(pane);
        ASSERT_NE(shell, nullptr);
        ASSERT_TRUE(waitUntil([&] { return shell->isShellRunning(); }));
    }
    auto* area = qobject_cast<WorkspacePaneArea*>(root().centreContent());
    ASSERT_NE(area, nullptr);
    const auto cardOf = [&](const Uuid& pane) -> PaneContainerView* {
        PaneCardHost* host = area->treeView().cardHost(pane);
        return host ? qobject_cast<PaneContainerView*>(host->card()) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return cardOf(first) && cardOf(*second) && cardOf(first)->isVisible(); }));
    for (const Uuid& pane : {first, *second}) {
        EXPECT_NE(qobject_cast<TerminalPaneView*>(cardOf(pane)->contentView()), nullptr);
        EXPECT_NE(cardOf(pane)->header(), nullptr);
    }
    const Uuid other = shown->focusedPaneID() == first ? *second : first;
    QWidget* content = cardOf(other)->contentView();
    const QPoint inside = content->mapTo(window.get(), content->rect().center());
    QTest::mouseClick(handle(), Qt::LeftButton, {}, inside);
    EXPECT_TRUE(waitUntil([&] { return shown->focusedPaneID() == other; }));

    window.reset();
    while (!app->tabs().empty())
        app->closeTab(0);
    EXPECT_TRUE(waitUntil([&] { return !app->terminalSessions().find(first) && !app->terminalSessions().find(*second); }));
}

} // namespace kelvra::test
