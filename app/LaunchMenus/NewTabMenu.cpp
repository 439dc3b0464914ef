#include "LaunchMenus/NewTabMenu.h"

#include <QFileInfo>
#include <QRectF>
#include <QStringList>

#include <algorithm>

#include "AgentAccounts/AgentAccountKind.h"
#include "AgentAccounts/AgentLaunchChoices.h"
#include "Agents/AgentInstallScanner.h"
#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "Completion/CompletionEngine.h"
#include "Terminal/TerminalSession.h"
#include "core/DataPaths.h"

namespace kelvra {

namespace {

using Kind = LaunchMenuEntry::Kind;

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString trimmedOfBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString agentName(const LaunchMenuEntry& entry) { return fromUtf8(entry.choice->agent.displayName()); }

} // namespace

NewTabMenu::NewTabMenu(AppModel& app, std::shared_ptr<WorkspaceTab> tab, std::optional<std::vector<CLIAgent>> initialAgents,
                       Scan scan)
    : m_app(app), m_tab(std::move(tab)), m_initialAgents(std::move(initialAgents)),
      m_scan(scan ? std::move(scan) : Scan(&AgentInstallScanner::installedAgents)) {}

void NewTabMenu::show() {
    m_installedAgents = m_initialAgents ? *m_initialAgents : m_scan();
    emit changed();
}

void NewTabMenu::setQuery(const QString& query) {
    m_query = query;
    m_selection = isFiltering() ? std::optional(0) : std::nullopt;
    emit changed();
}

bool NewTabMenu::isFiltering() const { return !trimmedOfBlanks(m_query).isEmpty(); }

const std::array<LaunchMenuEntry, 5>& NewTabMenu::staticActions() {
    static const std::array<LaunchMenuEntry, 5> actions{LaunchMenuEntry::of(Kind::newTerminal),
                                                        LaunchMenuEntry::of(Kind::newBrowser),
                                                        LaunchMenuEntry::of(Kind::newSwarm),
                                                        LaunchMenuEntry::of(Kind::newRace),
                                                        LaunchMenuEntry::of(Kind::createWorktree)};
    return actions;
}

const TerminalSession* NewTabMenu::referenceSession() const {
    if (const TerminalSession* focused = m_app.terminalSessions().find(m_tab->focusedPaneID()))
        return focused;
    for (const Uuid& pane : m_tab->allLeafIDs()) {
        if (const TerminalSession* session = m_app.terminalSessions().find(pane))
            return session;
    }
    return nullptr;
}

std::vector<AgentLaunchChoice> NewTabMenu::agentChoices() const {
    const TerminalSession* reference = referenceSession();
    std::set<AgentAccountKind> userManaged;
    for (const auto& [kind, folder] : m_app.agentAccounts().userExports())
        userManaged.insert(kind);
    return AgentLaunchChoices::rows(m_installedAgents, m_app.agentAccounts().state(),
                                    !reference || !reference->isolation(), userManaged);
}

std::vector<QString> NewTabMenu::keywords(const Entry& entry) {
    switch (entry.kind) {
    case Kind::newTerminal:
        return {QStringLiteral("shell"), QStringLiteral("tab")};
    case Kind::newBrowser:
        return {QStringLiteral("web"), QStringLiteral("url")};
    case Kind::newSwarm:
        return {QStringLiteral("swarm"), QStringLiteral("agents"), QStringLiteral("mission"), QStringLiteral("orchestrate")};
    case Kind::newRace:
        return {QStringLiteral("race"), QStringLiteral("compare"), QStringLiteral("best"), QStringLiteral("contenders")};
    case Kind::createWorktree:
        return {QStringLiteral("git"), QStringLiteral("branch"), QStringLiteral("worktree")};
    case Kind::agent: {
        std::vector<QString> words{fromUtf8(entry.choice->agent.commandPrefix()), QStringLiteral("agent")};
        if (entry.choice->accountLabel)
            words.push_back(QString::fromStdString(*entry.choice->accountLabel));
        return words;
    }
    default:
        return {};
    }
}

std::vector<LaunchMenuEntry> NewTabMenu::entries() const {
    std::vector<Entry> result;
    const std::vector<AgentLaunchChoice> choices = agentChoices();
    if (!isFiltering()) {
        result.assign(staticActions().begin(), staticActions().end());
        for (const AgentLaunchChoice& choice : choices)
            result.push_back(Entry::agent(choice));
        result.push_back(Entry::of(Kind::agentSettings));
        return result;
    }
    const QString query = trimmedOfBlanks(m_query);
    for (const Entry& action : staticActions()) {
        if (matches(query, title(action), keywords(action)))
            result.push_back(action);
    }
    for (const AgentLaunchChoice& choice : choices) {
        const Entry entry = Entry::agent(choice);
        if (matches(query, agentName(entry), keywords(entry)))
            result.push_back(entry);
    }
    for (Entry& target : classifyOpenTarget(query))
        result.push_back(std::move(target));
    return result;
}

bool NewTabMenu::matches(const QString& query, const QString& label, const std::vector<QString>& keywords) {
    const QStringList tokens = query.toLower().split(u' ', Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return false;
    const QString lowered = label.toLower();
    QStringList words = lowered.split(u' ', Qt::SkipEmptyParts);
    for (const QString& keyword : keywords)
        words.push_back(keyword.toLower());
    words.push_back(QString(lowered).remove(u' '));
    return std::all_of(tokens.begin(), tokens.end(), [&](const QString& token) {
        return std::any_of(words.begin(), words.end(), [&](const QString& word) { return word.startsWith(token); });
    });
}

std::vector<LaunchMenuEntry> NewTabMenu::classifyOpenTarget(const QString& query) {
    const QString q = trimmedOfBlanks(query);
    if (q.isEmpty() || q.contains(u' '))
        return {};
    std::vector<Entry> result;
    const std::string typed = q.toStdString();
    // "~" and "~name" as the passwd database has them; an unknown user leaves the text as typed.
    const std::string expanded = typed.starts_with('~') ? CompletionEngine::expandTilde(typed).value_or(typed) : typed;
    if (expanded.starts_with('/')) {
        const QFileInfo info(QString::fromStdString(expanded));
        if (info.exists() && !info.isDir())
            result.push_back(Entry::openFile(expanded));
    }
    if (q.contains(QStringLiteral("://"))) {
        result.push_back(Entry::openURL(typed));
        return result;
    }
    if (q.startsWith(u'/') || !q.contains(u'.') || q.endsWith(u'.'))
        return result;
    const QString host = q.section(u'/', 0, 0);
    const QString label = host.section(u'.', -1);
    if (label.size() >= 2 && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isLetter(); }))
        result.push_back(Entry::openURL("https://" + typed));
    return result;
}

void NewTabMenu::move(int step) {
    const int count = int(entries().size());
    if (count == 0)
        return;
    if (!m_selection)
        m_selection = step < 1 ? count - 1 : 0;
    else
        m_selection = ((*m_selection + step) % count + count) % count;
    emit changed();
}

void NewTabMenu::submit() {
    const std::vector<Entry> current = entries();
    if (m_selection && *m_selection >= 0 && *m_selection < int(current.size()))
        activate(current[std::size_t(*m_selection)]);
    else if (isFiltering()) {
        if (!current.empty())
            activate(current.front());
    } else {
        activate(Entry::of(Kind::newTerminal));
    }
}

std::optional<std::string> NewTabMenu::workingDirectory(const TerminalSession* reference) const {
    if (!reference)
        return m_tab->originDirectory();
    return reference->isolation() ? reference->hostWorkingDirectory() : reference->workingDirectory();
}

void NewTabMenu::openAsNewPaneTab(const PaneLeaf& leaf) {
    std::vector<WorkspaceTab::PaneTab> paneTabs = m_tab->paneTabs();
    paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    const int index = int(paneTabs.size()) - 1;
    m_tab->setPaneTabs(std::move(paneTabs));
    m_app.leaveAppPage();
    m_tab->setActivePaneTabIndex(index);
    m_app.persistSessionSoon();
}

void NewTabMenu::openTerminal(const std::optional<std::string>& launchCommand,
                              const std::optional<AgentLaunchChoice>& choice) {
    const TerminalSession* reference = referenceSession();
    const std::optional<std::string> directory = workingDirectory(reference);
    const bool native = reference && reference->isNativeTerminal();
    const std::optional<IsolationSpec> isolation = reference ? reference->isolation() : std::nullopt;
    const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
    AppModel::AccountPins pins;
    AppModel::TerminalPrelaunch prelaunch;
    if (choice) {
        if (choice->account) {
            if (const auto kind = agentAccountKind(choice->agent))
                pins.emplace(*kind, *choice->account);
        }
        const bool eligible = m_app.isCrewEligible(*m_tab) && !isolation;
        if (const auto detected = CLIAgent::detect(*launchCommand))
            prelaunch = m_app.crew().planLaunch(leaf.id, *detected, m_tab->id(), eligible, directory, CrewLaunchOptions{});
    }
    m_app.registerTerminal(leaf.id, directory, launchCommand, native, isolation, pins, std::move(prelaunch));
    openAsNewPaneTab(leaf);
}

void NewTabMenu::openCanvas(const Entry& entry) {
    const PaneKind kind = entry.kind == Kind::newSwarm ? PaneKind::swarm : PaneKind::race;
    const auto& paneTabs = m_tab->paneTabs();
    for (std::size_t index = 0; index < paneTabs.size(); ++index) {
        const PaneLeaf* lone = paneTabs[index].paneTree.asLeaf();
        if (lone && lone->kind == kind) {
            m_app.activatePaneTab(int(index), m_tab.get());
            return;
        }
    }
    openAsNewPaneTab(PaneLeaf{Uuid::random(), kind, std::nullopt});
}

void NewTabMenu::openWorktreeDialog() {
    std::optional<std::string> directory;
    if (const TerminalSession* focused = m_app.terminalSessions().find(m_tab->focusedPaneID()))
        directory = focused->hostWorkingDirectory();
    if (!directory) {
        for (const Uuid& pane : m_tab->allLeafIDs()) {
            if (const TerminalSession* session = m_app.terminalSessions().find(pane)) {
                directory = session->hostWorkingDirectory();
                break;
            }
        }
    }
    if (!directory)
        directory = m_tab->originDirectory();
    if (!directory)
        directory = DataPaths::homeDirectory().string();
    m_app.setActiveModal(AppModal(AppModal::CreateWorktree{m_tab->id(), *directory, std::nullopt}));
}

void NewTabMenu::activate(const Entry& entry) {
    switch (entry.kind) {
    case Kind::newTerminal:
        openTerminal(std::nullopt, std::nullopt);
        break;
    case Kind::agent:
        openTerminal(entry.choice->agent.unattendedLaunchCommand(), entry.choice);
        break;
    case Kind::newBrowser:
    case Kind::openURL: {
        const PaneLeaf leaf{Uuid::random(), PaneKind::browser, std::nullopt};
        m_app.registerBrowser(leaf.id, entry.kind == Kind::openURL ? std::optional(entry.target) : std::nullopt);
        openAsNewPaneTab(leaf);
        break;
    }
    case Kind::openFile:
        m_app.openFileViewer(entry.target, std::nullopt);
        break;
    case Kind::newSwarm:
    case Kind::newRace:
        openCanvas(entry);
        break;
    case Kind::createWorktree:
        openWorktreeDialog();
        break;
    case Kind::agentSettings:
        m_app.openSettings(SettingsCategory::agents);
        break;
    }
    m_app.setNewTabMenuOpen(false);
}

QString NewTabMenu::title(const Entry& entry) {
    switch (entry.kind) {
    case Kind::newTerminal:
        return QStringLiteral("New Terminal");
    case Kind::newBrowser:
        return QStringLiteral("New Browser Tab");
    case Kind::newSwarm:
        return QStringLiteral("Open Swarm");
    case Kind::newRace:
        return QStringLiteral("Start Race");
    case Kind::createWorktree:
        return QStringLiteral("Create New Worktree");
    case Kind::agentSettings:
        return QStringLiteral("Agent settings\u2026");
    case Kind::openURL:
        return QStringLiteral("Open URL");
    case Kind::openFile:
        return QStringLiteral("Open File");
    case Kind::agent:
        return agentName(entry);
    }
    return {};
}

QString NewTabMenu::helpText(const Entry& entry) {
    switch (entry.kind) {
    case Kind::newSwarm:
        return QStringLiteral("Orchestrated agent missions \u2014 the Swarm canvas");
    case Kind::newRace:
        return QStringLiteral("Race one task across multiple agents, merge the winner");
    case Kind::createWorktree:
        return QStringLiteral("Create a git worktree in .worktree/ and open it as a new tab");
    case Kind::agentSettings:
        return QStringLiteral("Notifications and hooks for CLI agents");
    case Kind::agent: {
        const QString name = agentName(entry);
        if (!entry.choice->accountLabel)
            return QStringLiteral("Launch %1 in a new terminal").arg(name);
        const QString label = QString::fromStdString(*entry.choice->accountLabel);
        return entry.choice->isAlternative()
                   ? QStringLiteral("Launch %1 signed in as %2 in a new terminal").arg(name, label)
                   : QStringLiteral("Launch %1 on the default account (%2) in a new terminal").arg(name, label);
    }
    default:
        return title(entry);
    }
}

std::optional<QString> NewTabMenu::resultDetail(const Entry& entry) {
    switch (entry.kind) {
    case Kind::openURL:
        return QString::fromStdString(entry.target);
    case Kind::openFile:
        return QString::fromStdString(DataPaths::abbreviatingHome(entry.target));
    case Kind::agent: {
        const QString name = agentName(entry);
        if (!entry.choice->accountLabel)
            return name;
        return name + QStringLiteral(" \u00b7 ") + QString::fromStdString(*entry.choice->accountLabel);
    }
    default:
        return std::nullopt;
    }
}

QString NewTabMenu::symbol(const Entry& entry) {
    switch (entry.kind) {
    case Kind::newTerminal:
        return QStringLiteral("terminal");
    case Kind::newBrowser:
    case Kind::openURL:
        return QStringLiteral("globe");
    case Kind::newSwarm:
        return QStringLiteral("point.3.connected.trianglepath.dotted");
    case Kind::newRace:
        return QStringLiteral("flag.checkered");
    case Kind::createWorktree:
        return QStringLiteral("arrow.triangle.branch");
    case Kind::agentSettings:
        return QStringLiteral("gearshape");
    case Kind::openFile:
        return QStringLiteral("doc.text");
    case Kind::agent:
        return QStringLiteral("person.crop.circle");
    }
    return {};
}

QPointF NewTabMenu::placement(const QRectF& anchor, double overlayWidth) {
    return {std::max(std::min(overlayWidth - panelWidth - 8, anchor.left()), 8.0), anchor.bottom() + 6};
}

} // namespace kelvra
