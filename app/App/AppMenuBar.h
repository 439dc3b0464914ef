#pragma once

#include <QKeyCombination>
#include <QObject>

#include <map>
#include <optional>

#include "App/AppCommands.h"
#include "Input/ShortcutAction.h"

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace kelvra {

class AppModel;

// The main window's menu bar: the application menu (updates, what's new, settings, hide, quit), File,
// Edit, View and the three own menus Pane, Tab and Workspace, one item per rebindable action.
// Shortcuts come from the stored chords and follow every settings change in place, without
// rebuilding an item. While a raw terminal has the keyboard, Ctrl-only chords go to the program,
// so an item bound to Ctrl+<key> is reached there with Ctrl+Shift+<key> (winning over an item
// bound to that Ctrl+Shift chord itself).
class AppMenuBar final : public QObject {
    Q_OBJECT
public:
    AppMenuBar(AppModel& app, QMainWindow* window);
    ~AppMenuBar() override;

    AppCommands& commands() { return m_commands; }
    QMenuBar* menuBar() const { return m_bar; }
    // The item of a rebindable action.
    QAction* action(ShortcutAction action) const { return m_actions.at(action); }
    // The other items by title ("Check for Updates…", "Tab 3", "Last Tab", "Toggle Kesta Bar").
    QAction* item(const QString& title) const;
    // The settings search action of the focused settings view; null when it loses the focus.
    void setSettingsSearchAction(std::function<void()> action);
    // How many times the items' shortcuts were set (a change that touches none sets none).
    int shortcutWrites() const { return m_shortcutWrites; }
    // Sets every shortcut from the model's chords where it differs from the item's.
    void refreshShortcuts();

    // The Ctrl+<key> item a Ctrl+Shift+<key> press reaches while a raw terminal has the keyboard
    // (a rebindable action's before a fixed item's); null when none.
    QAction* passthroughItem(QKeyCombination pressed) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* add(QMenu* menu, ShortcutAction action, const QString& title = {});
    QAction* addFixed(QMenu* menu, const QString& title, QKeySequence shortcut, std::function<void()> run);
    void setShortcut(QAction* action, const std::optional<QKeySequence>& shortcut);

    AppModel& m_app;
    AppCommands m_commands;
    QMenuBar* m_bar;
    std::map<ShortcutAction, QAction*> m_actions;
    std::map<QString, QAction*> m_items;
    QAction* m_assistantBar = nullptr;
    int m_shortcutWrites = 0;
    int m_swallowKey = 0;
};

} // namespace kelvra
