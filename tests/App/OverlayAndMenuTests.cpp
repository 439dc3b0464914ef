// What stands over the main window's content (the toasts, the two cards, the modal sheet, the
// glow of an arriving pane) and the menu bar's commands, driven as a user drives them.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <set>

#include "App/AppMenuBar.h"
#include "App/ModalSheet.h"
#include "App/ToastStack.h"
#include "AppModel/WorkspaceTab.h"
#include "Blocks/RawKeyCapture.h"
#include "Terminal/TerminalKeyEncoder.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/Presence.h"
#include "DesignSystem/SpringValue.h"
#include "PaneOverlays/ModalCardLayer.h"
#include "PaneOverlays/PaneArrivalGlow.h"
#include "ShellFixture.h"
#include "support/ManualAnimationClock.h"
#include "support/QtWait.h"

namespace kelvra::test {

namespace {

PaneCloseRequest closeRequest(const Uuid& pane) {
    PaneCloseRequest request;
    request.target = PaneCloseRequest::Pane{pane};
    request.title = "zsh";
    request.icon = "terminal";
    return request;
}

class OverlayTest : public ShellTest {
public:
    // The web engine's sandbox refuses to start as root, as CI runs; read at the first page.
    OverlayTest() { qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1")); }
    QWindow* handle() const { return window->windowHandle(); }
    QPoint inWindow(const QWidget* widget, QPoint point) const { return widget->mapTo(window.get(), point); }
    void click(QPoint windowPoint) { QTest::mouseClick(handle(), Qt::LeftButton, {}, windowPoint); }
    void lockTheWindow() {
        ASSERT_FALSE(app->appLock().completeSetup(QStringLiteral("correct horse"), QStringLiteral("correct horse")));
        app->appLock().lock();
        ASSERT_TRUE(app->appLock().isBlocking());
    }
    AppMenuBar& menus() const { return window->menus(); }

    // A raw terminal in the window's centre; the keys its program receives land in `program`
    // (modifier presses on their own carry nothing). Like the panes' handlers, it declines the
    // Ctrl+Shift chords it has no use for.
    RawKeyCapture* addRawTerminal(std::vector<QKeyCombination>& program, QRect geometry) const {
        auto* capture = new RawKeyCapture({true, 0, [&program](QKeyEvent* key) {
                                               if (KeyEncoder::isApplicationChord(key->modifiers()))
                                                   return false;
                                               if (!std::set<int>{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Meta}.contains(key->key()))
                                                   program.push_back(key->keyCombination());
                                               return true;
                                           },
                                           {}},
                                          root().centreContent());
        capture->setGeometry(geometry);
        capture->show();
        return capture;
    }
    static bool giveKeyboard(QWidget* widget) {
        widget->setFocus();
        return waitUntil([&] { return QApplication::focusWidget() == widget; });
    }
};

// Counts the model's published changes and the calls that went to other subsystems.
struct Recorder {
    int changes = 0;
    std::vector<std::string> calls;
    int total() const { return changes + int(calls.size()); }
};

void record(AppModel& app, AppCommands::Operations& operations, Recorder& recorder) {
    QObject::connect(&app, &AppModel::willChange, [&recorder] { ++recorder.changes; });
    // Workspaces opened on the way count as well.
    auto watched = std::make_shared<std::set<const WorkspaceTab*>>();
    const auto watchWorkspaces = [&app, &recorder, watched] {
        for (const auto& workspace : app.tabs())
            if (watched->insert(workspace.get()).second)
                QObject::connect(workspace.get(), &WorkspaceTab::willChange, [&recorder] { ++recorder.changes; });
    };
    watchWorkspaces();
    QObject::connect(&app, &AppModel::tabsChanged, watchWorkspaces);
    const auto note = [&recorder](std::string name) { return [&recorder, name] { recorder.calls.push_back(name); }; };
    operations.saveFocusedFileDocument = note("saveFocusedFileDocument");
    operations.clearFocusedTerminalBlocks = note("clearFocusedTerminalBlocks");
    operations.openCommandHistory = note("openCommandHistory");
    operations.openBrowserTab = note("openBrowserTab");
    operations.newClaudeChat = note("newClaudeChat");
    operations.openSwarmTab = note("openSwarmTab");
    operations.openRaceTab = note("openRaceTab");
    operations.performFindCommand = note("performFindCommand");
    operations.openProjectSearch = note("openProjectSearch");
    operations.openPromptImprover = note("openPromptImprover");
    operations.toggleTerminalAIChat = note("toggleTerminalAIChat");
    operations.toggleAssistantBar = note("toggleAssistantBar");
    operations.hideApplication = note("hideApplication");
    operations.quitApplication = note("quitApplication");
    operations.editorPerformTextFinderAction = [&recorder](TextFinderAction action) {
        recorder.calls.push_back(action == TextFinderAction::nextMatch ? "findNext" : "showReplace");
    };
}

} // namespace

TEST_F(OverlayTest, ToastsStackFromTheBottomRightWithTheirGlyphsAndProgress) {
    showWindow();
    app->showToast("A", {std::nullopt, false, std::nullopt, ToastKind::success, std::nullopt});
    app->showToast("B", {std::string("more to say"), false, std::nullopt, ToastKind::error, std::nullopt});
    app->showToast("C", {std::nullopt, true, std::nullopt, ToastKind::info, std::nullopt});
    ToastStack& stack = *root().toastStack();
    ASSERT_EQ(stack.rows().size(), 3u);
    stack.finishSlides();
    const auto& toasts = app->toasts();
    const QRect a = stack.panelGeometry(toasts[0].id), b = stack.panelGeometry(toasts[1].id),
                c = stack.panelGeometry(toasts[2].id);
    QWidget* content = stack.rows()[0]->parentWidget();
    EXPECT_LT(a.bottom(), b.top());
    EXPECT_LT(b.bottom(), c.top());
    EXPECT_EQ(b.top() - a.bottom() - 1, ToastStack::spacing);
    EXPECT_EQ(content->width() - 1 - c.right(), ToastStack::margin) << "C sits in the bottom-right corner";
    EXPECT_EQ(content->height() - 1 - c.bottom(), ToastStack::margin);
    EXPECT_EQ(a.right(), c.right()) << "right-aligned";

    const auto glyph = [&](int index) { return stack.rows()[std::size_t(index)]->findChild<QLabel*>("toastGlyph"); };
    ASSERT_NE(glyph(0), nullptr);
    EXPECT_EQ(glyph(0)->property("symbol").toString(), "checkmark.circle.fill");
    EXPECT_EQ(glyph(1)->property("symbol").toString(), "exclamationmark.triangle.fill");
    EXPECT_EQ(glyph(2), nullptr) << "a persistent toast shows progress instead of its glyph";
    EXPECT_EQ(ToastStack::glyphColor(ToastKind::success, app->theme()), app->theme().ansiNormal[2]);
    EXPECT_EQ(ToastStack::glyphColor(ToastKind::error, app->theme()), app->theme().ansiNormal[3]);
    EXPECT_EQ(ToastStack::glyphColor(ToastKind::info, app->theme()), app->theme().accent);
    EXPECT_EQ(ToastStack::glyphSymbol(ToastKind::info), "info.circle.fill");
    ASSERT_NE(stack.rows()[1]->findChild<QLabel*>("toastDetail"), nullptr);

    // In place: the same row position for a rewrite by tag; removal drops the row.
    app->dismissToast(toasts[0].id);
    EXPECT_EQ(stack.rows().size(), 2u);
}

TEST_F(OverlayTest, ToastsThatStaySlideToTheirNewPlacesWhenOthersArriveOrLeave) {
    showWindow();
    test::ManualAnimationClock clock;
    app->showToast("A");
    app->showToast("B");
    clock.advance(2000);
    ToastStack& stack = *root().toastStack();
    const Uuid a = app->toasts()[0].id, b = app->toasts()[1].id;
    const QRect aAbove = stack.panelGeometry(a), bAtBottom = stack.panelGeometry(b);
    ASSERT_LT(aAbove.bottom(), bAtBottom.top());

    app->dismissToast(b);
    EXPECT_EQ(stack.panelGeometry(a), aAbove) << "A starts from where it was";
    clock.advance(60);
    const QRect midway = stack.panelGeometry(a);
    EXPECT_GT(midway.top(), aAbove.top());
    EXPECT_LT(midway.top(), bAtBottom.top());
    clock.advance(2000);
    EXPECT_EQ(stack.panelGeometry(a).bottom(), bAtBottom.bottom()) << "A comes to rest in the corner";

    app->showToast("C");
    EXPECT_EQ(stack.panelGeometry(a).bottom(), bAtBottom.bottom()) << "the newcomer pushes A up, not at once";
    clock.advance(2000);
    const Uuid c = app->toasts()[1].id;
    EXPECT_EQ(stack.panelGeometry(c).bottom(), bAtBottom.bottom());
    EXPECT_EQ(stack.panelGeometry(c).top() - stack.panelGeometry(a).bottom() - 1, ToastStack::spacing);

    // A resized window places the rows at once.
    QWidget* content = stack.row(a)->parentWidget();
    content->resize(content->width(), content->height() - 40);
    EXPECT_EQ(content->height() - 1 - stack.panelGeometry(c).bottom(), ToastStack::margin);
}

TEST_F(OverlayTest, AToastTakesClicksOnlyWithAnActionWhichDismissesItBeforeItsHandler) {
    showWindow();
    std::vector<std::size_t> toastsSeenByHandler;
    app->showToast("Nothing to press");
    app->showToast("Update ready",
                   {std::nullopt, false, std::nullopt, ToastKind::info,
                    ToastAction{"Restart", true, [&] { toastsSeenByHandler.push_back(app->toasts().size()); }}});
    ToastStack& stack = *root().toastStack();
    const Uuid plain = app->toasts()[0].id, withAction = app->toasts()[1].id;
    QWidget* content = stack.row(plain)->parentWidget();
    for (QWidget* row : stack.rows())
        Presence::of(row->findChild<GlassPanel*>())->finish();

    const QPoint plainCentre = stack.panelGeometry(plain).center();
    QWidget* under = content->childAt(plainCentre);
    EXPECT_TRUE(under == nullptr || !stack.row(plain)->isAncestorOf(under)) << "clicks pass through";
    QWidget* onAction = content->childAt(stack.panelGeometry(withAction).center());
    ASSERT_NE(onAction, nullptr);
    EXPECT_TRUE(stack.row(withAction)->isAncestorOf(onAction) || onAction == stack.row(withAction));

    auto* button = stack.row(withAction)->findChild<QAbstractButton*>("toastAction");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(toastsSeenByHandler.size(), 1u);
    EXPECT_EQ(toastsSeenByHandler[0], 1u) << "the toast was gone before the handler ran";
    EXPECT_EQ(app->toasts().size(), 1u);
}

TEST_F(OverlayTest, EachCardOpensOnItsRequestDismissesOnTheDimmingAndIsReplacedByANewRequest) {
    showWindow();
    const auto workspace = addWorkspace();
    const Uuid pane = workspace->focusedPaneID();
    struct Case {
        const char* name;
        ModalCardLayer* layer;
        std::function<void()> request;
        std::function<bool()> pending;
    };
    const std::vector<Case> cases = {
        {"close confirmation", root().closeConfirmationOverlay(),
         [&] { app->setPendingPaneClose(closeRequest(pane)); }, [&] { return app->pendingPaneClose().has_value(); }},
        {"open link", root().openLinkOverlay(),
         [&] { app->setPendingLinkOpen(TerminalLinkRequest{Uuid::random(), QUrl("https://example.com/a"), pane}); },
         [&] { return app->pendingLinkOpen().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.layer->isVisible());
        c.request();
        ASSERT_TRUE(c.layer->isVisible());
        QPointer<QWidget> first = c.layer->card();
        ASSERT_NE(first, nullptr);
        c.request();
        EXPECT_NE(c.layer->card(), first.data()) << "a new request gets a fresh card";
        EXPECT_EQ(c.layer->geometry(), c.layer->parentWidget()->rect()) << "the dimming covers the content";
        click(inWindow(c.layer, {6, 6}));
        EXPECT_FALSE(c.pending()) << "a click on the dimming drops the request";
        EXPECT_EQ(c.layer->card(), nullptr);
    }
}

TEST_F(OverlayTest, TheSheetShowsEveryModalIsReplacedByAnotherAndClearsTheModalWhenClosed) {
    showWindow();
    const Uuid pane = Uuid::random();
    const std::vector<AppModal> modals = {
        AppModal::NewWorktree{pane, "/tmp/repo"},
        AppModal::CreateWorktree{Uuid::random(), "/tmp/repo", std::string("main")},
        AppModal::PromptImprover{pane, std::nullopt},
        AppModal::RecycleReview{pane, RecycleDraft{CLIAgent::claude, "/clear", "# Briefing", false}},
        AppModal::PresetWizard{},
        AppModal::SetupWizard{},
        AppModal::ThemeChooser{},
        AppModal::WhatsNew{},
    };
    ModalSheet& sheet = window->sheet();
    for (const AppModal& modal : modals) {
        SCOPED_TRACE(modal.id());
        app->setActiveModal(modal);
        ASSERT_NE(sheet.dialog(), nullptr);
        EXPECT_EQ(sheet.dialog()->windowTitle(), ModalSheet::heading(modal));
        EXPECT_EQ(sheet.dialog()->parentWidget(), window.get()) << "attached to the window, outside the gates";
        EXPECT_EQ(sheet.dialog()->windowModality(), Qt::WindowModal);
    }
    // Theme chooser replaced by what's new: one sheet, the new one.
    app->setActiveModal(AppModal::ThemeChooser{});
    QPointer<QDialog> chooser = sheet.dialog();
    app->setActiveModal(AppModal::WhatsNew{});
    ASSERT_TRUE(waitUntil([&] { return !chooser || !chooser->isVisible(); }));
    EXPECT_EQ(app->activeModal(), std::optional<AppModal>(AppModal::WhatsNew{})) << "the old sheet's close clears nothing";
    auto* close = sheet.dialog()->findChild<QAbstractButton*>("modalSheetClose");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(app->activeModal().has_value());
    EXPECT_EQ(sheet.dialog(), nullptr);
    // Escape closes it the same way.
    app->setActiveModal(AppModal::PresetWizard{});
    QTest::keyClick(sheet.dialog(), Qt::Key_Escape);
    EXPECT_FALSE(app->activeModal().has_value());
}

TEST_F(OverlayTest, ThePromptImproverIsTheSheetsContentAndEscapeOrCancelClosesIt) {
    showWindow();
    const Uuid pane = Uuid::random();
    ModalSheet& sheet = window->sheet();
    app->setActiveModal(AppModal::PromptImprover{pane, std::nullopt});
    ASSERT_NE(sheet.dialog(), nullptr);
    auto* request = sheet.dialog()->findChild<QPlainTextEdit*>("promptImproverRequest");
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(waitUntil([&] { return request->hasFocus(); })) << "the request takes the keyboard";
    QTest::keyClick(request, Qt::Key_Escape);
    EXPECT_FALSE(app->activeModal().has_value());

    app->setActiveModal(AppModal::PromptImprover{pane, std::nullopt});
    auto* cancel = sheet.dialog()->findChild<QAbstractButton*>("promptImproverCancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    EXPECT_FALSE(app->activeModal().has_value());
    EXPECT_EQ(sheet.dialog(), nullptr);
}

TEST_F(OverlayTest, TheSetupWizardAsksForAPasswordOnlyBeforeOneIsStored) {
    EXPECT_EQ(ModalSheet::setupWizardValues(*app), (SetupWizardSheetValues{true, false, SetupWizardStep::agents}))
        << "no password yet; this build's account service is disabled";
    ASSERT_FALSE(app->appLock().completeSetup(QStringLiteral("correct horse"), QStringLiteral("correct horse")));
    EXPECT_EQ(ModalSheet::setupWizardValues(*app), (SetupWizardSheetValues{false, false, SetupWizardStep::agents}));
}

TEST_F(OverlayTest, AnArrivingPaneGlowsOverItsCardInTheWindow) {
    const auto workspace = addWorkspace();
    showWindow();
    const Uuid pane = workspace->focusedPaneID();
    EXPECT_EQ(window->findChild<PaneArrivalGlow*>(), nullptr);
    app->markPaneArrival(pane, app->theme().accent);
    auto* glow = window->findChild<PaneArrivalGlow*>();
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->isVisible());
}

// Every item with the window locked: only "Lock Kelvra", "Hide Kelvra" and "Quit Kelvra" act.
// Unlocked, every item acts (on the model or on the subsystem it calls).
TEST_F(OverlayTest, EveryItemDoesNothingWhileTheWindowIsBlockedButTheLockHideAndQuit) {
    const auto workspace = addWorkspace(2);
    addWorkspace(1);
    showWindow();
    Recorder recorder;
    record(*app, menus().commands().operations(), recorder);
    lockTheWindow();
    for (ShortcutAction action : allShortcutActions()) {
        if (action == ShortcutAction::lockKelvra)
            continue;
        SCOPED_TRACE(std::string(rawValue(action)));
        menus().action(action)->trigger();
        EXPECT_EQ(recorder.total(), 0);
    }
    for (const QString title : {"Check for Updates…", "What's New in Kelvra…", "Settings…", "Tab 1", "Last Tab",
                                "Toggle Kesta Bar"}) {
        SCOPED_TRACE(title.toStdString());
        menus().item(title)->trigger();
        EXPECT_EQ(recorder.total(), 0);
    }
    menus().item("Hide Kelvra")->trigger();
    menus().item("Quit Kelvra")->trigger();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"hideApplication", "quitApplication"}));

    ASSERT_FALSE(app->appLock().unlock(QStringLiteral("correct horse")));
    for (ShortcutAction action : allShortcutActions()) {
        if (action == ShortcutAction::lockKelvra)
            continue;
        SCOPED_TRACE(std::string(rawValue(action)));
        app->setActiveModal(std::nullopt);
        app->setPendingPaneClose(std::nullopt);
        app->setSettingsCategory(std::nullopt);
        app->setActiveAppPage(std::nullopt);
        const int afterReset = recorder.total();
        menus().action(action)->trigger();
        EXPECT_GT(recorder.total(), afterReset);
    }
    menus().action(ShortcutAction::lockKelvra)->trigger();
    EXPECT_TRUE(app->appLock().isBlocking());
}

TEST_F(OverlayTest, CloseItemsOnlyCloseTheSettingsWhileTheyAreShownOthersLeaveThemAndGoOn) {
    const auto workspace = addWorkspace(1);
    showWindow();
    for (ShortcutAction close : {ShortcutAction::closePane, ShortcutAction::closeTab}) {
        SCOPED_TRACE(std::string(rawValue(close)));
        app->openSettings(SettingsCategory::connections);
        menus().action(close)->trigger();
        EXPECT_FALSE(app->settingsCategory().has_value());
        EXPECT_FALSE(app->pendingPaneClose().has_value()) << "no pane is asked about";
        menus().action(close)->trigger();
        EXPECT_TRUE(app->pendingPaneClose().has_value()) << "with the settings closed it asks to close";
        app->setPendingPaneClose(std::nullopt);
    }
    app->openSettings(SettingsCategory::connections);
    menus().action(ShortcutAction::splitRight)->trigger();
    EXPECT_FALSE(app->settingsCategory().has_value());
    EXPECT_EQ(workspace->allLeafIDs().size(), 2u) << "and the split went on";
    // Find in Pane and Connections… do not leave the settings.
    app->openSettings(SettingsCategory::connections);
    menus().action(ShortcutAction::findInPane)->trigger();
    EXPECT_TRUE(app->settingsCategory().has_value());
}

TEST_F(OverlayTest, NewTabStartsWhereTheFocusedOrFirstTerminalIsElseAtTheOrigin) {
    showWindow();
    AppCommands& commands = menus().commands();
    // No workspace: the preset wizard.
    commands.run(ShortcutAction::newTab);
    EXPECT_EQ(app->activeModal(), std::optional<AppModal>(AppModal::PresetWizard{}));
    app->setActiveModal(std::nullopt);

    const auto workspace = addWorkspace(1);
    workspace->setOriginDirectory(QDir::tempPath().toStdString());
    // The focused pane has no session: the origin.
    commands.run(ShortcutAction::newTab);
    ASSERT_EQ(workspace->paneTabs().size(), 2u);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    const Uuid first = workspace->paneTabs()[1].focusedPaneID;
    ASSERT_NE(app->terminalSessions().find(first), nullptr);
    EXPECT_EQ(app->terminalSessions().find(first)->workingDirectory(), QDir::tempPath().toStdString());
    EXPECT_FALSE(workspace->paneTabs()[1].maximizedPaneID.has_value());

    // Back on the first pane tab (no session there): the first terminal in leaf order leads.
    const QString home = QDir::homePath();
    workspace->setOriginDirectory(std::nullopt);
    app->terminalSessions().find(first); // the new tab's terminal stands in the temp folder
    workspace->setActivePaneTabIndex(0);
    commands.run(ShortcutAction::newTab);
    ASSERT_EQ(workspace->paneTabs().size(), 3u);
    const Uuid second = workspace->paneTabs()[2].focusedPaneID;
    EXPECT_EQ(app->terminalSessions().find(second)->workingDirectory(), QDir::tempPath().toStdString());
    EXPECT_FALSE(app->terminalSessions().find(second)->isNativeTerminal());
    (void)home;
}

TEST_F(OverlayTest, NewBrowserTabAddsABrowserPaneTabOrOpensTheBrowserWithoutAWorkspace) {
    showWindow();
    Recorder recorder;
    record(*app, menus().commands().operations(), recorder);
    menus().commands().run(ShortcutAction::newBrowserTab);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"openBrowserTab"});
    const auto workspace = addWorkspace(1);
    app->openAppPage(AppPage::dashboard);
    menus().commands().run(ShortcutAction::newBrowserTab);
    ASSERT_EQ(workspace->paneTabs().size(), 2u);
    const auto& added = workspace->paneTabs()[1];
    EXPECT_EQ(added.paneTree.leaf(added.focusedPaneID)->kind, PaneKind::browser);
    EXPECT_NE(app->browserModels().find(added.focusedPaneID), nullptr);
    EXPECT_EQ(workspace->activePaneTabIndex(), 1);
    EXPECT_FALSE(app->activeAppPage().has_value()) << "the page is left";
}

TEST_F(OverlayTest, SplitRightOfAMaximisedPaneLeavesMaximisedViewAndFocusesTheNewPane) {
    const auto workspace = addWorkspace(1);
    showWindow();
    menus().commands().run(ShortcutAction::splitDown);
    const Uuid pane = workspace->focusedPaneID();
    app->toggleMaximizePane(pane);
    ASSERT_TRUE(workspace->activePaneTab()->maximizedPaneID.has_value());
    menus().commands().run(ShortcutAction::splitRight);
    const auto paneTab = workspace->activePaneTab();
    EXPECT_FALSE(paneTab->maximizedPaneID.has_value());
    ASSERT_EQ(workspace->allLeafIDs().size(), 3u);
    EXPECT_NE(paneTab->focusedPaneID, pane);
    EXPECT_EQ(workspace->activePaneTab()->paneTree.leaf(paneTab->focusedPaneID)->kind, PaneKind::terminal);
    // The pane was no terminal with a session: the new one starts with the defaults.
    const TerminalSession* session = app->terminalSessions().find(paneTab->focusedPaneID);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->isNativeTerminal());
    EXPECT_FALSE(session->isolation().has_value());
}

TEST_F(OverlayTest, ToggleFileTreeSwitchesToFilesOrLeavesItAndNeverTurnsTheStripOff) {
    showWindow();
    struct Case {
        std::optional<SidebarTool> before;
        bool stripOn;
        std::optional<SidebarTool> after;
    };
    for (const Case& c : std::vector<Case>{{SidebarTool::files, true, std::nullopt},
                                           {SidebarTool::git, true, SidebarTool::files},
                                           {std::nullopt, false, SidebarTool::files}}) {
        AppSettings settings = app->settings();
        settings.showToolSidebar = c.stripOn;
        app->setSettings(settings);
        app->setActiveSidebarTool(c.before);
        menus().commands().run(ShortcutAction::toggleFileTree);
        EXPECT_EQ(app->activeSidebarTool(), c.after);
        EXPECT_TRUE(app->settings().showToolSidebar);
    }
}

TEST_F(OverlayTest, NumberedTabsPastTheLastAndWorkspacesWrapAround) {
    const auto first = addWorkspace(3);
    addWorkspace(1);
    const auto third = addWorkspace(1);
    showWindow();
    app->activateTab(0);
    menus().item("Tab 5")->trigger();
    EXPECT_EQ(first->activePaneTabIndex(), 2);
    menus().item("Tab 1")->trigger();
    EXPECT_EQ(first->activePaneTabIndex(), 0);
    menus().item("Last Tab")->trigger();
    EXPECT_EQ(first->activePaneTabIndex(), 2);
    EXPECT_EQ(menus().item("Tab 3")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));

    menus().action(ShortcutAction::previousWorkspace)->trigger();
    EXPECT_EQ(app->activeTabIndex(), 2) << "the first wraps to the last";
    menus().action(ShortcutAction::nextWorkspace)->trigger();
    EXPECT_EQ(app->activeTabIndex(), 0) << "the last wraps to the first";
    (void)third;
}

TEST_F(OverlayTest, ShortcutsFollowOverridesAndTheCopilotChordStaysOnItsOwnItem) {
    showWindow();
    QAction* newTab = menus().action(ShortcutAction::newTab);
    QAction* bar = menus().item("Toggle Kesta Bar");
    EXPECT_EQ(newTab->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(bar->shortcut(), QKeySequence(Qt::META | Qt::Key_Space)) << "control-space by default";

    struct Case {
        const char* name;
        std::optional<KeyChord> override;
        QKeySequence expected;
    };
    const std::vector<Case> cases = {
        {"rebound", KeyChord{"y", ModifierFlag::command | ModifierFlag::shift}, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y)},
        {"unbound", KeyChord{"", 0}, QKeySequence()},
        {"the copilot chord", KeyChord{" ", ModifierFlag::control}, QKeySequence()},
        {"reset", std::nullopt, QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings settings = app->settings();
        if (c.override)
            settings.shortcutOverrides["newTab"] = *c.override;
        else
            settings.shortcutOverrides.erase("newTab");
        app->setSettings(settings);
        EXPECT_EQ(newTab->shortcut(), c.expected);
        EXPECT_EQ(bar->shortcut(), QKeySequence(Qt::META | Qt::Key_Space));
    }
    // A change that moves no chord writes no shortcut.
    const int writes = menus().shortcutWrites();
    AppSettings settings = app->settings();
    settings.showToolSidebar = !settings.showToolSidebar;
    app->setSettings(settings);
    EXPECT_EQ(menus().shortcutWrites(), writes);
    // A copilot key of several characters gives its item no shortcut.
    AssistantShortcut wide;
    wide.key = "ab";
    EXPECT_FALSE(AppCommands::assistantBarShortcut(wide).has_value());
}

TEST_F(OverlayTest, FindReadsSearchSettingsWhileTheSettingsViewOffersItsSearch) {
    showWindow();
    Recorder recorder;
    record(*app, menus().commands().operations(), recorder);
    QAction* find = menus().action(ShortcutAction::findInPane);
    EXPECT_EQ(find->text(), "Find in Pane");
    int searches = 0;
    menus().setSettingsSearchAction([&] { ++searches; });
    EXPECT_EQ(find->text(), "Search Settings");
    EXPECT_EQ(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    find->trigger();
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(recorder.calls.empty());
    menus().setSettingsSearchAction({});
    EXPECT_EQ(find->text(), "Find in Pane");
    find->trigger();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"performFindCommand"});
}

// A raw terminal keeps Ctrl+D for its program; Ctrl+Shift+D reaches "Split Right" there, over
// "Split Down" whose own chord it is.
TEST_F(OverlayTest, InARawTerminalCtrlKeysGoToTheProgramAndCtrlShiftReachesTheirItems) {
    const auto workspace = addWorkspace(1);
    showWindow();
    std::vector<QKeyCombination> program;
    ASSERT_TRUE(giveKeyboard(addRawTerminal(program, {0, 0, 200, 200})));

    EXPECT_EQ(menus().passthroughItem(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D)),
              menus().action(ShortcutAction::splitRight));
    EXPECT_EQ(menus().passthroughItem(QKeyCombination(Qt::ControlModifier, Qt::Key_D)), nullptr);

    QTest::keyClick(handle(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(program.size(), 1u);
    EXPECT_EQ(program[0], QKeyCombination(Qt::ControlModifier, Qt::Key_D)) << "end of file for the shell";
    EXPECT_EQ(workspace->allLeafIDs().size(), 1u);

    QTest::keyClick(handle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(program.size(), 1u) << "the program never sees the item's chord";
    ASSERT_EQ(workspace->allLeafIDs().size(), 2u);
    const auto tree = workspace->activePaneTab()->paneTree;
    const PaneLeaf a{Uuid::random(), PaneKind::terminal, std::nullopt}, b{Uuid::random(), PaneKind::terminal, std::nullopt};
    const SplitAxis rightwards = PaneNode(a).splitting(a.id, SplitDirection::right, b).asBranch()->axis;
    ASSERT_TRUE(tree.isBranch());
    EXPECT_EQ(tree.asBranch()->axis, rightwards) << "split right, not down";
}

// "Quit Kelvra" ends the application menu, bound to Ctrl+Q; a raw terminal keeps Ctrl+Q (XON) for
// its program and reaches the item with Ctrl+Shift+Q.
TEST_F(OverlayTest, QuitIsCtrlQAndCtrlShiftQFromARawTerminal) {
    addWorkspace(1);
    showWindow();
    Recorder recorder;
    record(*app, menus().commands().operations(), recorder);
    QAction* quit = menus().item("Quit Kelvra");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    const QList<QAction*> applicationMenu = menus().menuBar()->actions().constFirst()->menu()->actions();
    EXPECT_EQ(applicationMenu.constLast(), quit) << "the application menu ends with it";

    std::vector<QKeyCombination> program;
    ASSERT_TRUE(giveKeyboard(addRawTerminal(program, {0, 0, 200, 200})));
    QTest::keyClick(handle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(program, std::vector<QKeyCombination>{QKeyCombination(Qt::ControlModifier, Qt::Key_Q)});
    EXPECT_TRUE(recorder.calls.empty());
    QTest::keyClick(handle(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(program.size(), 1u) << "the program never sees the item's chord";
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quitApplication"});
}

// Next and previous pane tab (Meta+Tab and Meta+Shift+Tab, which Qt delivers as Back-Tab) work
// from a raw terminal as from a text editor. Rebound to Ctrl+Tab and Ctrl+Shift+Tab, the editor
// takes both, and a raw terminal keeps Ctrl+Tab for its program but reaches the other.
TEST_F(OverlayTest, PaneTabChordsSwitchTabsFromARawTerminalAndFromAnEditor) {
    const auto workspace = addWorkspace(3);
    showWindow();
    std::vector<QKeyCombination> program;
    RawKeyCapture* capture = addRawTerminal(program, {0, 0, 200, 100});
    auto* editor = new QPlainTextEdit(root().centreContent());
    editor->setGeometry(0, 100, 200, 100);
    editor->show();
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(handle(), Qt::Key(key), modifiers);
        return workspace->activePaneTabIndex();
    };
    const Qt::KeyboardModifiers meta = Qt::MetaModifier, ctrl = Qt::ControlModifier;
    for (QWidget* target : {static_cast<QWidget*>(capture), static_cast<QWidget*>(editor)}) {
        SCOPED_TRACE(target == capture ? "terminal" : "editor");
        ASSERT_TRUE(giveKeyboard(target));
        EXPECT_EQ(press(Qt::Key_Tab, meta), 1);
        EXPECT_EQ(press(Qt::Key_Tab, meta), 2);
        EXPECT_EQ(press(Qt::Key_Backtab, meta | Qt::ShiftModifier), 1);
        EXPECT_EQ(press(Qt::Key_Backtab, meta | Qt::ShiftModifier), 0);
    }
    EXPECT_TRUE(program.empty()) << "the terminal's program saw a pane tab chord";
    EXPECT_EQ(editor->toPlainText(), QString());

    AppSettings settings = app->settings();
    settings.shortcutOverrides["nextTab"] = KeyChord{"tab", ModifierFlag::command};
    settings.shortcutOverrides["previousTab"] = KeyChord{"tab", ModifierFlag::command | ModifierFlag::shift};
    app->setSettings(settings);
    ASSERT_TRUE(giveKeyboard(editor));
    EXPECT_EQ(press(Qt::Key_Tab, ctrl), 1);
    EXPECT_EQ(press(Qt::Key_Backtab, ctrl | Qt::ShiftModifier), 0);
    ASSERT_TRUE(giveKeyboard(capture));
    EXPECT_EQ(press(Qt::Key_Tab, ctrl), 0) << "Ctrl alone is the program's";
    EXPECT_EQ(program, std::vector<QKeyCombination>{QKeyCombination(ctrl, Qt::Key_Tab)});
    ASSERT_TRUE(giveKeyboard(editor));
    EXPECT_EQ(press(Qt::Key_Tab, ctrl), 1);
    ASSERT_TRUE(giveKeyboard(capture));
    EXPECT_EQ(press(Qt::Key_Backtab, ctrl | Qt::ShiftModifier), 0);
}

} // namespace kelvra::test

namespace kelvra::test {

// Pictures to look at: toasts over the window with the open-link card, then with the close
// confirmation, dark and light.
TEST_F(OverlayTest, PicturesOfTheToastsAndTheCardsOverTheWindow) {
    const auto workspace = addWorkspace(2);
    for (const std::string theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        setTheme(theme);
        showWindow({1200, 760});
        app->showToast("Pushed feature/login to origin");
        app->showToast("Update ready", {std::string("KelvraIDE 1.4.2 is installed and waits for a restart."), false,
                                        std::nullopt, ToastKind::info, ToastAction{"Restart", true, [] {}}});
        app->showToast("Indexing the project", {std::nullopt, true, std::nullopt, ToastKind::info, std::nullopt});
        app->showToast("Could not reach the agent", {std::nullopt, false, std::nullopt, ToastKind::error,
                                                     ToastAction{"Retry", false, [] {}}});
        const auto settle = [&](ModalCardLayer* layer) {
            return waitUntil([&] {
                bool still = layer->backdropFade().state() == QAbstractAnimation::Running ||
                             (layer->card() && Presence::of(layer->card())->isMoving());
                for (QWidget* row : root().toastStack()->rows())
                    still = still || Presence::of(row->findChild<GlassPanel*>())->isMoving() ||
                            row->findChild<SpringValue*>(QString(), Qt::FindDirectChildrenOnly)->isMoving();
                return !still;
            });
        };
        app->setPendingLinkOpen(
            TerminalLinkRequest{Uuid::random(), QUrl("https://github.com/kelvra/ide/pull/42"), workspace->focusedPaneID()});
        ASSERT_TRUE(settle(root().openLinkOverlay()));
        EXPECT_FALSE(savePicture("overlays-open-link-" + theme).isNull());
        app->setPendingLinkOpen(std::nullopt);
        app->setPendingPaneClose(closeRequest(workspace->focusedPaneID()));
        ASSERT_TRUE(settle(root().closeConfirmationOverlay()));
        ASSERT_TRUE(waitUntil([&] { return root().openLinkOverlay()->isHidden(); }));
        EXPECT_FALSE(savePicture("overlays-close-confirmation-" + theme).isNull());
        app->setPendingPaneClose(std::nullopt);
        while (!app->toasts().empty())
            app->dismissToast(app->toasts().front().id);
        window.reset();
    }
}

} // namespace kelvra::test

namespace kelvra::test {

// The window asks for the theme's colour scheme: the controls the platform draws (the menu bar,
// menus, the sheet) follow the theme's darkness, and a theme change follows at once.
TEST_F(OverlayTest, TheApplicationPaletteFollowsTheThemesDarkness) {
    for (const std::string theme : {"Dark", "Light", "Dark"}) {
        SCOPED_TRACE(theme);
        setTheme(theme);
        if (!window)
            showWindow();
        const QPalette palette = QApplication::palette();
        EXPECT_EQ(palette.color(QPalette::Window), app->theme().background.toQColor());
        EXPECT_EQ(palette.color(QPalette::WindowText), app->theme().foreground.toQColor());
        EXPECT_EQ(palette.color(QPalette::Window).lightnessF() < 0.5, app->theme().isDark);
        EXPECT_EQ(menus().menuBar()->palette().color(QPalette::Window), app->theme().background.toQColor());
    }
}

} // namespace kelvra::test
