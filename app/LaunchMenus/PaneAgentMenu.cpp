#include "LaunchMenus/PaneAgentMenu.h"

#include <algorithm>
#include <set>

#include "AgentAccounts/AgentAccountKind.h"
#include "AgentAccounts/AgentLaunchChoices.h"
#include "Agents/AgentInstallScanner.h"
#include "AppModel/AppModel.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

namespace {

using Kind = LaunchMenuEntry::Kind;
constexpr double margin = 8;
constexpr double gap = 6;

} // namespace

PaneAgentMenu::PaneAgentMenu(AppModel& app, const Uuid& pane, QSizeF gridSize,
                             std::optional<std::vector<CLIAgent>> initialAgents, Scan scan)
    : m_app(app), m_pane(pane), m_gridSize(gridSize), m_initialAgents(std::move(initialAgents)),
      m_scan(scan ? std::move(scan) : Scan(&AgentInstallScanner::installedAgents)) {}

void PaneAgentMenu::show() {
    m_installedAgents = m_initialAgents ? *m_initialAgents : m_scan();
    emit changed();
}

std::vector<LaunchMenuEntry> PaneAgentMenu::entries() const {
    if (m_installedAgents.empty())
        return {Entry::of(Kind::newTerminal), Entry::of(Kind::agentSettings)};
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    std::set<AgentAccountKind> userManaged;
    for (const auto& [kind, folder] : m_app.agentAccounts().userExports())
        userManaged.insert(kind);
    std::vector<Entry> result{Entry::of(Kind::newTerminal)};
    for (const AgentLaunchChoice& choice : AgentLaunchChoices::rows(
             m_installedAgents, m_app.agentAccounts().state(), !(session && session->isolation()), userManaged))
        result.push_back(Entry::agent(choice));
    return result;
}

void PaneAgentMenu::move(int step) {
    const int count = int(entries().size());
    if (count == 0)
        return;
    const int start = m_selection ? *m_selection : (step < 1 ? count : -1);
    m_selection = ((start + step) % count + count) % count;
    emit changed();
}

void PaneAgentMenu::submit() {
    const std::vector<Entry> current = entries();
    const int index = m_selection.value_or(0);
    if (index >= 0 && index < int(current.size()))
        activate(current[std::size_t(index)]);
}

void PaneAgentMenu::activate(const Entry& entry) {
    if (entry.kind == Kind::newTerminal) {
        m_app.addTerminalPane(m_pane, m_gridSize);
    } else if (entry.kind == Kind::agentSettings) {
        m_app.openSettings(SettingsCategory::agents);
    } else if (entry.kind == Kind::agent) {
        const AgentLaunchChoice& choice = *entry.choice;
        AppModel::AccountPins pins;
        if (choice.account) {
            if (const auto kind = agentAccountKind(choice.agent))
                pins.emplace(*kind, *choice.account);
        }
        m_app.splitBeside(m_pane, m_gridSize, choice.agent.unattendedLaunchCommand(), false, choice.agent.brandColor(),
                          pins, CrewPlacement::automatic);
    }
    close();
}

void PaneAgentMenu::close() { m_app.setPaneAgentMenuPaneID(std::nullopt); }

bool PaneAgentMenu::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Down:
        move(1);
        return true;
    case Qt::Key_Up:
        move(-1);
        return true;
    default:
        return !modifiers.testFlag(Qt::ControlModifier);
    }
}

QString PaneAgentMenu::helpText(const Entry& entry) {
    switch (entry.kind) {
    case Kind::newTerminal:
        return QStringLiteral("Open a plain terminal in a new pane beside this one");
    case Kind::agentSettings:
        return QStringLiteral("Notifications and hooks for CLI agents");
    case Kind::agent: {
        const std::string_view display = entry.choice->agent.displayName();
        const QString name = QString::fromUtf8(display.data(), qsizetype(display.size()));
        if (!entry.choice->accountLabel)
            return QStringLiteral("Open %1 in a new pane beside this one").arg(name);
        const QString label = QString::fromStdString(*entry.choice->accountLabel);
        return entry.choice->isAlternative()
                   ? QStringLiteral("Open %1 signed in as %2 in a new pane beside this one").arg(name, label)
                   : QStringLiteral("Open %1 on the default account (%2) in a new pane beside this one").arg(name, label);
    }
    default:
        return {};
    }
}

PaneAgentMenu::Placement PaneAgentMenu::place(const QRectF& anchor, QSizeF overlay, QSizeF size) {
    const double x = std::max(margin, std::min(overlay.width() - size.width() - margin, anchor.right() - size.width()));
    const double below = anchor.bottom() + gap;
    const double above = anchor.top() - gap - size.height();
    const bool standsBelow = above < margin || below + size.height() <= overlay.height() - margin;
    return {{x, standsBelow ? below : above}, standsBelow};
}

} // namespace kelvra
