#pragma once

#include "FileViewer/EditorHandle.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>

#include "Input/ShortcutAction.h"
#include "Panes/SplitDirection.h"
#include "Sidebar/SidebarTool.h"

namespace kelvra {

class AppModel;
struct AssistantShortcut;

// What the application menu's items do, widget-free so the menu and tests drive the same code.
// Guarded commands do nothing while the app lock or the account gate blocks the window; items
// are never disabled for that. "Leaves settings" commands close the settings page first.
class AppCommands final {
public:
    // Focused-pane and tool operations the menu calls, by the names of the operations they stand
    // for: those of the application model are connected when made; the others are no-ops until
    // their subsystems connect them. Tests put recorders in their place.
    struct Operations {
        std::function<void()> saveFocusedFileDocument;
        std::function<void()> clearFocusedTerminalBlocks;
        std::function<void()> openCommandHistory;
        std::function<void(SidebarTool)> selectSidebarTool;
        std::function<void()> openBrowserTab;
        std::function<void()> newClaudeChat; // openAppPage(claudeChat) is done here first
        std::function<void()> openSwarmTab;
        std::function<void()> openRaceTab;
        std::function<void()> performFindCommand;
        std::function<void(TextFinderAction)> editorPerformTextFinderAction;
        std::function<void()> openProjectSearch;
        std::function<void()> openPromptImprover;
        std::function<void()> toggleTerminalAIChat;
        std::function<void()> toggleAssistantBar;
        // Minimises the application's windows.
        std::function<void()> hideApplication;
        // Ends the application the way closing its window does: the windows close, then the
        // termination flush runs.
        std::function<void()> quitApplication;
    };

    explicit AppCommands(AppModel& app);

    Operations& operations() { return m_operations; }
    // Registered by the settings view while it has the focus; null otherwise.
    void setSettingsSearchAction(std::function<void()> action) { m_settingsSearchAction = std::move(action); }
    bool hasSettingsSearchAction() const { return bool(m_settingsSearchAction); }

    // The app lock or the account gate blocks the window.
    bool isBlocked() const;

    // The item of `action`, as the menu runs it.
    void run(ShortcutAction action);
    // The items without a rebindable action.
    void checkForUpdates();
    void showWhatsNew();
    void openSettings();
    void hideApplication();
    void quitApplication();
    // "Tab n" (1 to 8) and "Last Tab" (9).
    void activateNumberedTab(int number);

    // The menu's own operations, run after the guard and leaving settings.
    void newTerminalPaneTab();
    void newBrowserPaneTab();
    void splitFocusedPane(SplitDirection side);
    void toggleFileTree();

    // The first Edit item: "Search Settings" while the settings search action is registered,
    // else "Find in Pane".
    QString findItemTitle() const;
    std::optional<QKeySequence> findItemShortcut() const;
    // "Toggle Kesta Bar" always carries the copilot bar's shortcut; none for a key that is neither
    // one character nor the single space.
    static std::optional<QKeySequence> assistantBarShortcut(const AssistantShortcut& shortcut);

private:
    bool leaveSettings();
    void selectSidebarTool(SidebarTool tool);

    AppModel& m_app;
    Operations m_operations;
    std::function<void()> m_settingsSearchAction;
};

} // namespace kelvra
