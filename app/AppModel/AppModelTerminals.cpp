#include "AppModel/AppModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <memory>
#include <utility>

#include "AppModel/Publish.h"
#include "Terminal/ShellIntegration.h"
#include "core/ProcessEnvironment.h"

namespace kelvra {

namespace {

// What a pane's launch carries across its waits. Model and session are held weakly: a pane closed
// or registered again meanwhile must not get a shell.
struct TerminalLaunch {
    QPointer<AppModel> model;
    Uuid pane;
    QPointer<TerminalSession> session;
    bool nativeTerminal = false;
    bool isolated = false;
    std::optional<std::string> command;
    AgentAccountLaunchEnvironment accountEnvironment;
    AppModel::TerminalPrelaunch prelaunch;
    BlockScrollbackStore store;
};

QCoro::Task<> finishLaunch(TerminalLaunch launch, std::vector<Block> restored) {
    TerminalPrelaunchOutcome outcome;
    if (launch.prelaunch)
        outcome = co_await launch.prelaunch();

    if (!launch.model || !launch.session || launch.model->terminalSessions().find(launch.pane) != launch.session)
        co_return;
    TerminalSession& session = *launch.session;
    if (outcome.workingDirectory) {
        session.relocateBeforeStart(*outcome.workingDirectory);
        launch.model->noteCheckpointPane(launch.pane);
    }
    session.seedRestoredBlocks(std::move(restored));
    // Every shell outside a container gets the crew's variables, whether or not the crew is on.
    session.start(launch.command, launch.accountEnvironment,
                  launch.isolated ? std::map<std::string, std::string>{} : launch.model->crew().environment(launch.pane));
}

void continueLaunch(TerminalLaunch launch, std::vector<Block> restored) {
    QCoro::connect(finishLaunch(std::move(launch), std::move(restored)), QCoreApplication::instance(), [] {});
}

// The scrollback is read off the main thread; a native terminal shows none.
void launchTerminal(TerminalLaunch launch) {
    if (launch.nativeTerminal || !launch.model) {
        continueLaunch(std::move(launch), {});
        return;
    }
    // The read may end after the model is gone, so its result is not handed to the model as a
    // context object (a continuation on a destroyed context crashes); the launch goes on from the
    // application's thread and checks the model there.
    auto pending = std::make_shared<TerminalLaunch>(std::move(launch));
    QtConcurrent::run([store = pending->store, pane = pending->pane] { return store.load(pane); })
        .then([pending](std::vector<Block> restored) {
            if (auto* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application,
                    [pending, restored = std::move(restored)]() mutable {
                        continueLaunch(std::move(*pending), std::move(restored));
                    },
                    Qt::QueuedConnection);
        });
}

} // namespace

void AppModel::registerTerminal(const Uuid& pane, const std::optional<std::string>& workingDirectory,
                                const std::optional<std::string>& launchCommand, bool nativeTerminal,
                                const std::optional<IsolationSpec>& isolation, const AccountPins& accountPins,
                                TerminalPrelaunch prelaunch) {
    // An earlier shell of the pane left running would close the new pane when it exits.
    dropTerminalSession(pane);

    // A container gets no host logins.
    AgentAccountLaunchEnvironment accountEnvironment;
    if (isolation) {
        m_paneAccountSpawns.erase(pane);
    } else {
        accountEnvironment = m_agentAccounts->launchEnvironment(accountPins, ProcessEnvironment::current().variables());
        m_paneAccountSpawns[pane] = accountSpawn(accountPins, nativeTerminal);
    }

    auto owned = std::make_unique<TerminalSession>(Uuid::random(), workingDirectory, m_settings.terminalEngine,
                                                   nativeTerminal, isolation);
    TerminalSession& session = *owned;
    auto& tracker = m_agentTrackers.insert(pane, std::make_unique<CLIAgentSessionTracker>(m_clock));
    m_terminalSessions.insert(pane, std::move(owned));
    setTerminalHooks(pane, session, tracker, nativeTerminal);

    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppModel::flushPendingScrollbackSaves,
                Qt::UniqueConnection);

    const bool waitsForCaller = prelaunch || launchCommand;
    TerminalLaunch launch{this,      pane,          &session,           nativeTerminal, isolation.has_value(),
                          launchCommand, std::move(accountEnvironment), std::move(prelaunch), m_blockStore};
    // A bare shell starts now, so that at start-up it comes up while the window is built. A
    // prelaunch step, and the hooks a launch command sets off, look the pane up in its layout,
    // which the caller fills after this returns: such a launch follows the caller.
    if (!waitsForCaller)
        launchTerminal(std::move(launch));
    // The checkpoint note starts a git lookup: it follows the caller, which may be registering a
    // whole preset's panes.
    QTimer::singleShot(0, this, [this, pane, session = QPointer<TerminalSession>(&session),
                                 launch = waitsForCaller ? std::optional(std::move(launch)) : std::nullopt]() mutable {
        if (session && m_terminalSessions.find(pane) == session)
            noteCheckpointPane(pane);
        if (launch)
            launchTerminal(std::move(*launch));
    });
    syncMCPConnectionsSoon();
    refreshSlashCommandsSoon();
    refreshSkillsSoon();
}

// Only an integrated zsh or bash re-reads the shell-state file before each command, and so follows
// a later change of the default login.
PaneAccountSpawn AppModel::accountSpawn(const AccountPins& accountPins, bool nativeTerminal) const {
    PaneAccountSpawn spawn;
    spawn.pinned = accountPins;
    for (const AgentAccountKind kind : allAgentAccountKinds)
        spawn.defaultsAtSpawn.emplace(kind, m_agentAccounts->defaultSelection(kind));
    const std::string shell = std::filesystem::path(ShellIntegration::defaultShellPath()).filename();
    spawn.followsDefaultSwitches = !nativeTerminal && (shell == "zsh" || shell == "bash");
    return spawn;
}

void AppModel::dropTerminalSession(const Uuid& pane) {
    // Hooks and tasks of the old session look the pane up first and find it gone; the objects
    // themselves may be inside one of their own calls, so they go once that has returned.
    if (auto session = m_terminalSessions.take(pane)) {
        session->terminate();
        session.release()->deleteLater();
    }
    if (auto tracker = m_agentTrackers.take(pane))
        tracker.release()->deleteLater();
}

void AppModel::releaseTerminal(const Uuid& pane) {
    dropTerminalSession(pane);
    m_paneAccountSpawns.erase(pane);
    m_paneAgentAccounts.erase(pane);
    m_blockPersistWork.erase(pane);
    m_scrollbackWriter->remove(pane);
    m_arrivalExpiry.erase(pane);
    if (m_paneArrivals.contains(pane)) {
        auto arrivals = m_paneArrivals;
        arrivals.erase(pane);
        publish(*this, m_paneArrivals, std::move(arrivals), &AppModel::paneArrivalsChanged);
    }
}

void AppModel::setClock(Clock clock) { m_clock = std::move(clock); }

} // namespace kelvra
