#include "JourneySteps.h"

#include <algorithm>

namespace kelvra::e2e::steps {

bool startFirstRun(E2eSession& session, std::string* failure) {
    session.launch();
    if (!session.waitForWindow()) {
        *failure = "no window appeared:\n" + session.output().toStdString();
        return false;
    }
    // A fresh install opens the setup wizard over the window; the user closes it.
    const std::optional<QString> wizard = session.waitForWindowNamed("Setup Wizard");
    if (!wizard) {
        *failure = "a first start offers no setup";
        return false;
    }
    if (!session.activate(*wizard)) {
        *failure = "the setup wizard never took the focus";
        return false;
    }
    session.key("Escape");
    if (!E2eSession::waitUntil([&] { return !session.findWindow("Setup Wizard"); })) {
        *failure = "the setup wizard stayed open";
        return false;
    }
    if (!session.focusMainWindow()) {
        *failure = "the main window never took the focus";
        return false;
    }
    return true;
}

std::optional<QRect> clickText(E2eSession& session, const QString& phrase, int button, QRect area) {
    const std::optional<QRect> found = session.waitForText(phrase, area);
    if (found)
        session.click(found->center(), button);
    return found;
}

std::optional<ProcessInfo> waitForNewShell(E2eSession& session, const std::vector<ProcessInfo>& before) {
    std::optional<ProcessInfo> found;
    E2eSession::waitUntil([&] {
        for (const ProcessInfo& shell : session.paneShells())
            if (std::none_of(before.begin(), before.end(),
                             [&](const ProcessInfo& old) { return old.pid == shell.pid; }))
                found = shell;
        return found.has_value();
    });
    return found;
}

bool waitForFocusedPane(E2eSession& session) {
    return E2eSession::waitUntil([&] {
        const QImage shown = session.windowImage();
        return pixels::accentColumn(shown, shown.height() / 2, shown.width() / 5).has_value();
    });
}

std::optional<pid_t> openPlainTerminal(E2eSession& session) {
    const std::vector<ProcessInfo> before = session.paneShells();
    if (!clickText(session, "Plain terminal"))
        return std::nullopt;
    const std::optional<ProcessInfo> shell = waitForNewShell(session, before);
    if (!shell || !waitForFocusedPane(session))
        return std::nullopt;
    return shell->pid;
}

std::optional<pid_t> openBlocksWorkspace(E2eSession& session) {
    const std::vector<ProcessInfo> before = session.paneShells();
    const QRect window = session.windowGeometry();
    const QRect sidebar(0, 0, window.width() / 4, window.height());
    // The workspace cards sit under the "Workspaces" header; the active one is the last opened.
    const std::optional<QRect> header = session.waitForText("Workspaces", sidebar);
    if (!header)
        return std::nullopt;
    session.click(QPoint(header->left() + 40, header->center().y() + 35), 3);
    if (!clickText(session, "New group with workspace"))
        return std::nullopt;
    if (!clickText(session, "Group 1", 3, sidebar))
        return std::nullopt;
    if (!clickText(session, "New workspace in project"))
        return std::nullopt;
    const std::optional<ProcessInfo> shell = waitForNewShell(session, before);
    if (!shell || !waitForFocusedPane(session))
        return std::nullopt;
    return shell->pid;
}

} // namespace kelvra::e2e::steps
