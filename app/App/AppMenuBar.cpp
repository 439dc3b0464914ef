#include "App/AppMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>

#include "App/ShellText.h"
#include "AppModel/AppModel.h"
#include "Blocks/RawKeyCapture.h"

namespace kelvra {

namespace {

bool terminalHasKeyboard() {
    return qobject_cast<RawKeyCapture*>(QApplication::focusWidget()) != nullptr;
}

} // namespace

AppMenuBar::AppMenuBar(AppModel& app, QMainWindow* window)
    : QObject(window), m_app(app), m_commands(app), m_bar(new QMenuBar(window)) {
    using A = ShortcutAction;
    using Seq = QKeySequence;
    const auto ctrl = Qt::ControlModifier;

    QMenu* application = m_bar->addMenu(QStringLiteral("Kelvra"));
    addFixed(application, QStringLiteral("Check for Updates…"), {}, [this] { m_commands.checkForUpdates(); });
    addFixed(application, QStringLiteral("What's New in Kelvra…"), {}, [this] { m_commands.showWhatsNew(); });
    application->addSeparator();
    addFixed(application, QStringLiteral("Settings…"), Seq(QKeyCombination(ctrl, Qt::Key_Comma)),
             [this] { m_commands.openSettings(); });
    application->addSeparator();
    // "Hide Others" and "Show All" have no counterpart on Linux desktops.
    addFixed(application, QStringLiteral("Hide Kelvra"),
             Seq(QKeyCombination(ctrl | Qt::MetaModifier, Qt::Key_H)),
             [this] { m_commands.hideApplication(); });
    m_commands.operations().hideApplication = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isWindow() && top->isVisible())
                top->showMinimized();
    };
    application->addSeparator();
    addFixed(application, QStringLiteral("Quit Kelvra"), Seq(QKeyCombination(ctrl, Qt::Key_Q)),
             [this] { m_commands.quitApplication(); });
    // Qt's quit closes the windows first (a window may refuse), and the termination flush runs
    // on the way out, as when the last window is closed.
    m_commands.operations().quitApplication = [] { QCoreApplication::quit(); };

    QMenu* file = m_bar->addMenu(QStringLiteral("File"));
    for (A action :
         {A::newTab, A::newWorkspace, A::newPlainTerminal, A::newBrowserTab, A::closePane, A::closeTab})
        add(file, action);
    file->addSeparator();
    add(file, A::saveFile);

    QMenu* edit = m_bar->addMenu(QStringLiteral("Edit"));
    add(edit, A::findInPane, m_commands.findItemTitle());
    for (A action : {A::findAndReplace, A::searchInProject, A::findNext, A::commandSearch})
        add(edit, action);
    add(edit, A::improvePrompt, QStringLiteral("Improve Prompt…"));
    add(edit, A::askAIInTerminal);

    QMenu* view = m_bar->addMenu(QStringLiteral("View"));
    for (A action : {A::dashboard, A::claudeChat, A::routines, A::missionControl, A::plugins, A::skills})
        add(view, action);
    view->addSeparator();
    m_assistantBar = addFixed(view, QStringLiteral("Toggle Kesta Bar"), {}, [this] {
        if (!m_commands.isBlocked() && m_commands.operations().toggleAssistantBar)
            m_commands.operations().toggleAssistantBar();
    });

    QMenu* pane = m_bar->addMenu(QStringLiteral("Pane"));
    for (A action : {A::splitRight, A::splitDown, A::toggleMaximizePane, A::clearTerminal})
        add(pane, action);
    add(pane, A::commandHistory, QStringLiteral("Command History…"));
    pane->addSeparator();
    add(pane, A::toggleFileTree);
    add(pane, A::openConnections, QStringLiteral("Connections…"));
    for (A action : {A::toggleGitReview, A::openBrowserTab, A::newClaudeChat, A::openSwarm, A::startRace,
                     A::openPresetWizard})
        add(pane, action);

    QMenu* tab = m_bar->addMenu(QStringLiteral("Tab"));
    add(tab, A::nextTab);
    add(tab, A::previousTab);
    tab->addSeparator();
    for (int n = 1; n <= 9; ++n)
        addFixed(tab, n == 9 ? QStringLiteral("Last Tab") : QStringLiteral("Tab %1").arg(n),
                 Seq(QKeyCombination(ctrl, Qt::Key(Qt::Key_0 + n))),
                 [this, n] { m_commands.activateNumberedTab(n); });

    QMenu* workspace = m_bar->addMenu(QStringLiteral("Workspace"));
    add(workspace, A::nextWorkspace);
    add(workspace, A::previousWorkspace);
    workspace->addSeparator();
    add(workspace, A::themeChooser);
    workspace->addSeparator();
    add(workspace, A::lockKelvra);

    window->setMenuBar(m_bar);
    refreshShortcuts();
    // Only a settings change can move a chord (the overrides or the copilot bar's shortcut).
    connect(&m_app, &AppModel::settingsChanged, this, &AppMenuBar::refreshShortcuts);
    qApp->installEventFilter(this);
}

AppMenuBar::~AppMenuBar() {
    qApp->removeEventFilter(this);
}

QAction* AppMenuBar::item(const QString& title) const {
    const auto found = m_items.find(title);
    return found == m_items.end() ? nullptr : found->second;
}

QAction* AppMenuBar::add(QMenu* menu, ShortcutAction action, const QString& title) {
    QAction* item = menu->addAction(title.isEmpty() ? ShellText::fromView(kelvra::title(action)) : title);
    item->setObjectName(ShellText::fromView(rawValue(action)));
    connect(item, &QAction::triggered, this, [this, action] { m_commands.run(action); });
    m_actions[action] = item;
    return item;
}

QAction* AppMenuBar::addFixed(QMenu* menu, const QString& title, QKeySequence shortcut,
                              std::function<void()> run) {
    QAction* item = menu->addAction(title);
    item->setShortcut(shortcut);
    connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
    m_items[title] = item;
    return item;
}

void AppMenuBar::setShortcut(QAction* action, const std::optional<QKeySequence>& shortcut) {
    const QKeySequence wanted = shortcut.value_or(QKeySequence());
    if (action->shortcut() == wanted)
        return;
    action->setShortcut(wanted);
    ++m_shortcutWrites;
}

void AppMenuBar::refreshShortcuts() {
    for (const auto& [action, item] : m_actions)
        if (action != ShortcutAction::findInPane)
            setShortcut(item, m_app.menuShortcut(action));
    setShortcut(m_actions.at(ShortcutAction::findInPane), m_commands.findItemShortcut());
    setShortcut(m_assistantBar, AppCommands::assistantBarShortcut(m_app.settings().assistantBarShortcut));
}

void AppMenuBar::setSettingsSearchAction(std::function<void()> action) {
    m_commands.setSettingsSearchAction(std::move(action));
    QAction* find = m_actions.at(ShortcutAction::findInPane);
    find->setText(m_commands.findItemTitle());
    setShortcut(find, m_commands.findItemShortcut());
}

QAction* AppMenuBar::passthroughItem(QKeyCombination pressed) const {
    if (pressed.keyboardModifiers() != (Qt::ControlModifier | Qt::ShiftModifier))
        return nullptr;
    const QKeySequence ctrlOnly(QKeyCombination(Qt::ControlModifier, pressed.key()));
    for (const auto& [action, item] : m_actions)
        if (item->shortcut() == ctrlOnly)
            return item;
    for (const auto& [title, item] : m_items)
        if (item->shortcut() == ctrlOnly)
            return item;
    return nullptr;
}

bool AppMenuBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::ShortcutOverride && terminalHasKeyboard()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QWidget* window = m_bar->window();
        if (watched == QApplication::focusWidget() && QApplication::focusWidget()->window() == window)
            if (QAction* item = passthroughItem(key->keyCombination())) {
                // The press that follows belongs to this item, not to the program.
                m_swallowKey = key->key();
                event->accept();
                item->trigger();
                return true;
            }
    } else if (type == QEvent::KeyPress && m_swallowKey &&
               static_cast<QKeyEvent*>(event)->key() == m_swallowKey) {
        m_swallowKey = 0;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvra
