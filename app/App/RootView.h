#pragma once

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <variant>

#include "App/RootLayout.h"
#include "AppModel/AppPage.h"
#include "core/Uuid.h"

namespace kelvra {

class AppLockFocusGate;
class AppLockOverlay;
class AppModel;
class ModalCardLayer;
class NewTabMenuLayer;
class PaneAgentMenuOverlay;
class PaneDividerHandle;
class SidebarNavMenu;
class WorkspaceCardsPanel;
class TerminalSession;
struct Theme;
class TitleBarRow;
class ToastStack;

// The content of the main window. Outside in: the app lock's focus gate (and the account gate)
// around the main content, which is the split of the workspace sidebar, the centre column and the
// tool sidebar (or, while a settings category is chosen, the settings in its place); above them
// the lock overlay. The centre column is the title bar row over the open page, else the active
// workspace's pane area, else the empty state. Holds only the two drag widths; reads the model and
// calls its operations.
class RootView final : public QWidget {
    Q_OBJECT

public:
    explicit RootView(AppModel& app, QWidget* parent = nullptr);
    ~RootView() override;

    // What the centre column shows: a page, a workspace (by id) or the empty state.
    using CentreKey = std::variant<std::monostate, AppPage, Uuid>;

    // The tool sidebar's view; the sidebar takes ownership.
    void setToolSidebarView(QWidget* view);

    RootLayout& layoutRules() { return m_layout; }
    TitleBarRow* titleBar() const { return m_titleBar; }
    SidebarNavMenu* navigationMenu() const { return m_navMenu; }
    WorkspaceCardsPanel* workspaceCardsPanel() const { return m_workspacePanel; }
    QWidget* workspaceSidebar() const { return m_workspaceSidebar; }
    QWidget* toolSidebar() const { return m_toolSidebar; }
    PaneDividerHandle* workspaceDivider() const { return m_workspaceDivider; }
    PaneDividerHandle* toolDivider() const { return m_toolDivider; }
    QWidget* centreColumn() const { return m_centre; }
    // The page host, the pane area or the empty state.
    QWidget* centreContent() const { return m_centreContent; }
    CentreKey centreKey() const { return m_centreKey; }
    // The settings in the split layout's place; null while no settings category is chosen.
    QWidget* settingsView() const { return m_settingsView; }
    QWidget* splitLayout() const { return m_split; }
    AppLockFocusGate* lockGate() const { return m_lockGate; }
    AppLockOverlay* lockOverlay() const { return m_lockOverlay; }
    // Over the main content, bottom to top: the new-tab menu, the pane agent menu, the close
    // confirmation, the open-link dialog, the toasts.
    NewTabMenuLayer* newTabMenuOverlay() const { return m_newTabMenu; }
    PaneAgentMenuOverlay* paneAgentMenuOverlay() const { return m_paneAgentMenu; }
    ModalCardLayer* closeConfirmationOverlay() const { return m_closeConfirmation; }
    ModalCardLayer* openLinkOverlay() const { return m_openLink; }
    ToastStack* toastStack() const { return m_toasts; }

    // A program in some pane asked for a desktop notification: a success toast, unless the body
    // is empty or the pane is on screen.
    static void showTerminalNotification(AppModel& app, const TerminalSession* session, const QString& body);
    // The dark or light colour scheme the window asks for, as the application palette that the
    // platform's own controls (menu bar, menus, dialogs, tooltips) draw with.
    static QPalette colorSchemePalette(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CentreKey currentCentreKey() const;
    void refreshCentre();
    void refreshSettings();
    void refreshTheme();
    void applyColorScheme();
    void refreshAccountGate();
    void layoutSplit();
    void raiseOverlays();

    AppModel& m_app;
    RootLayout m_layout;
    QWidget* m_content;
    AppLockFocusGate* m_lockGate;
    AppLockOverlay* m_lockOverlay;
    QWidget* m_split;
    QWidget* m_workspaceSidebar;
    SidebarNavMenu* m_navMenu;
    WorkspaceCardsPanel* m_workspacePanel;
    PaneDividerHandle* m_workspaceDivider;
    QWidget* m_centre;
    TitleBarRow* m_titleBar;
    QWidget* m_centreContent = nullptr;
    CentreKey m_centreKey;
    bool m_centreBuilt = false;
    PaneDividerHandle* m_toolDivider;
    QWidget* m_toolSidebar;
    QPointer<QWidget> m_toolView;
    QWidget* m_settingsView = nullptr;
    std::string m_themeName;
    NewTabMenuLayer* m_newTabMenu;
    PaneAgentMenuOverlay* m_paneAgentMenu;
    ModalCardLayer* m_closeConfirmation;
    ModalCardLayer* m_openLink;
    ToastStack* m_toasts;
};

} // namespace kelvra
