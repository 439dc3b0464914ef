#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AgentAccounts/AgentLaunchChoice.h"
#include "Agents/CLIAgent.h"
#include "LaunchMenus/LaunchMenuEntry.h"

namespace kelvra {

class AppModel;
class TerminalSession;
class WorkspaceTab;

// The state and decisions of the new-tab menu of one workspace: the entries for the typed query,
// the keyboard selection, and what each entry does to the application model. Lives as long as
// one opening of the menu; the panel draws it and feeds it keys and clicks. Main thread only.
class NewTabMenu final : public QObject {
    Q_OBJECT
public:
    using Entry = LaunchMenuEntry;
    using Scan = std::function<std::vector<CLIAgent>()>;

    static constexpr double panelWidth = 288;

    // `initialAgents`, when given, stands for the scan of installed agents.
    NewTabMenu(AppModel& app, std::shared_ptr<WorkspaceTab> tab,
               std::optional<std::vector<CLIAgent>> initialAgents = std::nullopt, Scan scan = {});

    // The menu came up: finds the installed agents (once per opening).
    void show();

    const QString& query() const { return m_query; }
    // A filtering query selects its first result; clearing it drops the selection.
    void setQuery(const QString& query);
    std::optional<int> selection() const { return m_selection; }
    const std::vector<CLIAgent>& installedAgents() const { return m_installedAgents; }
    const WorkspaceTab& workspace() const { return *m_tab; }

    bool isFiltering() const;
    std::vector<AgentLaunchChoice> agentChoices() const;
    std::vector<Entry> entries() const;

    void move(int step);
    // Return: the selection, else the first result while filtering, else a new terminal.
    void submit();
    // Carries the entry out and closes the menu.
    void activate(const Entry& entry);

    static const std::array<Entry, 5>& staticActions();
    // Every token of the query begins a word of the label, a keyword, or the label without spaces.
    static bool matches(const QString& query, const QString& label, const std::vector<QString>& keywords);
    // What a typed path or address opens: an existing file, a URL as typed, or a web address.
    static std::vector<Entry> classifyOpenTarget(const QString& query);

    // Texts of the panel's rows.
    static QString title(const Entry& entry);
    static QString helpText(const Entry& entry);
    static std::optional<QString> resultDetail(const Entry& entry);
    // The symbol of a row that shows no agent mark.
    static QString symbol(const Entry& entry);

    // Top-left corner of the panel in an overlay `overlayWidth` wide, under the new-tab button at
    // `anchor`: 6 below it, from its left edge, at least 8 inside both window edges.
    static QPointF placement(const QRectF& anchor, double overlayWidth);

signals:
    void changed();

private:
    const TerminalSession* referenceSession() const;
    std::optional<std::string> workingDirectory(const TerminalSession* reference) const;
    void openAsNewPaneTab(const struct PaneLeaf& leaf);
    void openTerminal(const std::optional<std::string>& launchCommand, const std::optional<AgentLaunchChoice>& choice);
    void openCanvas(const Entry& entry);
    void openWorktreeDialog();
    static std::vector<QString> keywords(const Entry& entry);

    AppModel& m_app;
    std::shared_ptr<WorkspaceTab> m_tab;
    std::optional<std::vector<CLIAgent>> m_initialAgents;
    Scan m_scan;
    QString m_query;
    std::optional<int> m_selection;
    std::vector<CLIAgent> m_installedAgents;
};

} // namespace kelvra
