#pragma once

// What the agent, crew, restart and git journeys share on top of E2eSession: the scripted Claude
// Code stand-in on PATH with the user's hooks installed, its transcripts, a private session bus
// whose launcher badge updates are read as a launcher would read them, and the places of the
// focused pane's header controls and of a workspace card's status mark found in the window's
// pixels.

#include "E2eSession.h"

#include <nlohmann/json.hpp>

#include <QImage>
#include <QProcess>
#include <QRect>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::e2e {

// A session (not started) whose application finds the scripted agent (tests/e2e/agent/claude)
// first on its PATH, so that the agent scan finds it and the panes' shells start it as "claude";
// none, with the reason, when the display cannot start.
std::unique_ptr<E2eSession> sessionWithScriptedAgent(QString* whyNot, E2eSession::Options options = {});

// A first start's setup wizard closed as a person closes it, and the main window focused again.
bool closeSetupWizard(E2eSession& session);
// The shells of terminal panes: children of the application reading from a terminal.
std::vector<ProcessInfo> terminalShells(const E2eSession& session);
// "Plain terminal" in the empty state clicked, and its shell started.
bool openPlainTerminal(E2eSession& session);
// The pane agent menu of the focused pane opened by its header button; false when it did not open.
bool openPaneAgentMenu(E2eSession& session);
// "Claude Code" chosen in the open pane agent menu; waits for the agent's next run to start.
bool launchAgentFromMenu(E2eSession& session);

// Claude Code's hooks in ~/.claude/settings.json, written by the application's own installer as
// the agents settings would: the scripted agent runs them at its hook points.
void installClaudeHooks(const std::filesystem::path& home);

// One run of the scripted agent: what it recorded, in order.
struct AgentRun {
    int pid = 0;
    std::vector<nlohmann::json> records;

    std::vector<std::string> prompts() const;
    // The first record of a kind, or none.
    std::optional<nlohmann::json> first(const std::string& kind) const;
};

// Every run of the scripted agent under `home`, oldest first.
std::vector<AgentRun> agentRuns(const std::filesystem::path& home);

// Lets a run that waits in "hold" go on; false while no run waits.
bool releaseHeldAgent(const std::filesystem::path& home);

// A private D-Bus session bus with a monitor on it, for the application's launcher badge.
class LauncherBadgeMonitor final {
public:
    // None when dbus-daemon or dbus-monitor cannot start.
    static std::unique_ptr<LauncherBadgeMonitor> start(QString* whyNot);
    ~LauncherBadgeMonitor();

    // The bus address, for DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return m_address; }
    // The counts the application announced so far, in order: none for a hidden badge.
    std::vector<std::optional<long long>> counts();

private:
    LauncherBadgeMonitor() = default;
    void readMonitor();

    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_monitor;
    QString m_address;
    QString m_log;
};

namespace panes {

// The frame of the focused pane (the card drawn with the accent border) in window coordinates;
// none when no pane shows focus.
std::optional<QRect> focusedPaneFrame(const QImage& window);
// The marks of the controls in the header of the pane framed by `frame`, right to left (close,
// options, new agent pane, ...).
std::vector<QRect> headerControls(const QImage& window, QRect frame);
// The centre of the header's new-pane button (the one left of the options button).
std::optional<QPoint> newPaneButton(const QImage& window, QRect frame);

// The centre of the accent-filled button in the row of `anchor`, right of it (a card's main
// button: white text on the accent, which OCR reads poorly).
std::optional<QPoint> accentButtonRightOf(const QImage& window, QRect anchor);

} // namespace panes

namespace sidebar {

// The status mark slot of the workspace card whose title reads `title`.
std::optional<QRect> statusSlot(const E2eSession& session, const QString& title);
// Whether the slot shows the waiting dot: a filled disc in its middle.
bool showsWaitingDot(const QImage& window, QRect slot);
// The share of the slot's pixels that differ between two pictures.
double slotChange(const QImage& before, const QImage& after, QRect slot);

} // namespace sidebar

} // namespace kelvra::e2e
