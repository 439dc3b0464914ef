#include "AppModel/AppModel.h"

#include <QPointer>

#include <termios.h>

#include <set>

#include "Agents/AgentPaneNames.h"
#include "Terminal/PseudoTerminal.h"

namespace kelvra {

namespace {

// What the hooks of one pane reach, each weakly: the model, and the session and tracker that were
// registered together for the pane. Once the pane holds another session (registered again) or
// none (released), the hooks of this one find nothing and do nothing.
struct PaneHookTargets {
    QPointer<AppModel> model;
    Uuid pane;
    QPointer<TerminalSession> session;
    QPointer<CLIAgentSessionTracker> tracker;

    // The model, while the pane still holds this session.
    AppModel* current() const {
        if (!model || !session || model->terminalSessions().find(pane) != session.data())
            return nullptr;
        return model.data();
    }
};

// A line read in canonical mode without echo is typed blind into a password prompt (read -s,
// sudo, ssh): it must not be stored. Line editors (readline, zle) turn both modes off and echo
// themselves, so a shell prompt still counts as echoing.
bool readsHiddenLine(const TerminalSession& session) {
    termios modes{};
    const int master = session.pty().masterFD();
    if (master < 0 || ::tcgetattr(master, &modes) != 0)
        return true;
    return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) == 0;
}

std::optional<std::int32_t> exitCodeOf(const Block& block) {
    if (block.status.kind() != BlockStatus::Kind::finished)
        return std::nullopt;
    return block.status.exitCode();
}

std::optional<double> durationOf(const Block& block) {
    if (!block.finishedAt)
        return std::nullopt;
    return std::chrono::duration<double>(*block.finishedAt - block.startedAt).count();
}

} // namespace

// Every hook runs on the main thread inside a call of the session or the tracker. Output hooks run
// for every chunk, so they only touch the tracker and the coalescing schedulers.
void AppModel::setTerminalHooks(const Uuid& pane, TerminalSession& session, CLIAgentSessionTracker& tracker,
                                bool nativeTerminal) {
    const PaneHookTargets targets{this, pane, &session, &tracker};

    // A directory change re-checks the simulator once the shell settles; repeats of one folder
    // do not count. The wait goes with the session.
    auto settledDirectory = std::make_shared<ScheduledTask>(m_scheduler);
    session.onWorkingDirectoryChanged = [targets, settledDirectory,
                                         last = std::optional<std::string>()](const std::string& directory) mutable {
        if (AppModel* model = targets.current())
            model->noteCheckpointPane(targets.pane);
        if (last == directory)
            return;
        last = directory;
        // The layout stores each pane's folder: without a save of its own, a "cd" followed by a
        // quit would restore the pane in the folder it had before.
        if (AppModel* model = targets.current())
            model->persistSessionSoon();
        settledDirectory->start(workingDirectorySettleDelay, [targets] {
            if (AppModel* model = targets.current())
                model->refreshSimulatorAvailability();
        });
    };
    tracker.onStateChanged = [targets] {
        if (AppModel* model = targets.current()) {
            model->bumpAgentStateSoon();
            model->scheduleQuietStateBump();
        }
    };
    session.onApplicationTitle = [targets](const std::string& title) {
        AppModel* model = targets.current();
        if (model && targets.tracker && targets.tracker->terminalTitleReceived(QString::fromStdString(title)))
            model->recordCodexCompletion(targets.pane);
    };
    tracker.onBlockedChanged = [targets](bool blocked) {
        AppModel* model = targets.current();
        if (!model)
            return;
        model->bumpAgentStateSoon();
        if (blocked) {
            model->agentBecameBlocked(targets.pane, targets.tracker);
            model->refreshSimulatorAvailability();
        } else
            model->notificationCenter().clearDelivered(targets.pane);
        model->refreshDockBadge();
    };
    tracker.isPaneVisible = [targets] {
        const AppModel* model = targets.current();
        return model && model->isApplicationActive() && model->isPaneInActivePaneTab(targets.pane);
    };
    tracker.onAttentionChanged = [targets] {
        if (AppModel* model = targets.current()) {
            model->bumpAgentStateSoon();
            model->refreshDockBadge();
        }
    };
    tracker.onAgentLaunched = [targets](CLIAgent agent, const std::optional<QString>& command) {
        AppModel* model = targets.current();
        if (!model)
            return;
        const auto line = command ? std::optional(command->toStdString()) : std::nullopt;
        model->recordAgentAccount(targets.pane, agent, line);
        model->crew().agentLaunched(targets.pane, agent, line);
    };
    tracker.onAgentExited = [targets] {
        if (AppModel* model = targets.current())
            model->crew().agentExited(targets.pane);
    };
    tracker.makePaneName = [targets] {
        std::set<std::string> taken;
        if (const AppModel* model = targets.current()) {
            for (const auto& entry : model->agentTrackers()) {
                if (const auto& name = entry.second->paneName())
                    taken.insert(name->toStdString());
            }
        }
        return QString::fromStdString(AgentPaneNames::generate(taken));
    };
    session.onCommandSubmitted = [targets](const std::string& command) {
        AppModel* model = targets.current();
        if (!model || !targets.tracker)
            return;
        targets.tracker->commandSubmitted(QString::fromStdString(command), targets.session->hostWorkingDirectory());
        model->bumpAgentStateSoon();
    };
    tracker.onPromptSubmitted = [targets](const QString& prompt, bool confirmed) {
        AppModel* model = targets.current();
        if (!model)
            return;
        const auto agent = targets.tracker ? targets.tracker->agent() : std::nullopt;
        model->paneCommandLog().recordPrompt(targets.pane, prompt.toStdString(), agent,
                                             targets.session->hostWorkingDirectory(), confirmed);
    };
    installCheckpointBarriers(pane, session);
    session.onCommandFinished = [targets, nativeTerminal](const Block& block) {
        AppModel* model = targets.current();
        if (!model)
            return;
        if (targets.tracker)
            targets.tracker->commandFinished();
        model->history().record(block.command, block.workingDirectory);
        // A native terminal logged the line when it was typed; its exit code follows separately.
        if (!nativeTerminal)
            model->paneCommandLog().recordCommand(targets.pane, block.command, block.workingDirectory,
                                                  block.startedAt, exitCodeOf(block), durationOf(block));
        model->bumpAgentStateSoon();
        model->persistBlocksSoon(targets.pane);
        model->refreshSimulatorAvailability();
    };
    session.onNativeCommandEntered = [targets](const std::string& line) {
        AppModel* model = targets.current();
        if (!model || !targets.tracker || targets.tracker->agent() || readsHiddenLine(*targets.session))
            return;
        const std::string directory = targets.session->hostWorkingDirectory();
        model->paneCommandLog().recordCommand(targets.pane, line, directory, model->now(), std::nullopt,
                                              std::nullopt);
        model->history().record(line, directory);
        if (CLIAgent::detect(line, directory)) {
            targets.tracker->commandSubmitted(QString::fromStdString(line), directory);
            model->bumpAgentStateSoon();
        }
    };
    session.onNativeCommandExited = [targets](std::int32_t exitCode) {
        AppModel* model = targets.current();
        if (model && !(targets.tracker && targets.tracker->agent()))
            model->paneCommandLog().markExit(targets.pane, exitCode, model->now());
    };
    session.onRawOutput = [targets](std::string_view text) {
        AppModel* model = targets.current();
        if (!model)
            return;
        if (CLIAgentSessionTracker* paneTracker = targets.tracker) {
            const bool workingBefore = paneTracker->isWorking(model->now());
            paneTracker->outputReceived(text);
            if (paneTracker->isWorking(model->now()) != workingBefore)
                model->bumpAgentStateSoon();
        }
        model->scheduleQuietStateBump();
        model->scheduleQuietCheckpoint(targets.pane);
    };
    session.onShellExited = [targets] {
        if (AppModel* model = targets.current())
            model->closePane(targets.pane);
    };
    session.onAgentEvent = [targets](const CLIAgentEvent& event) {
        AppModel* model = targets.current();
        if (!model)
            return;
        if (targets.tracker)
            targets.tracker->apply(event);
        model->bumpAgentStateSoon();
        model->recordAgentEventCheckpoint(targets.pane, event);
    };
    session.onPlainNotification = [targets](const std::string&) {
        AppModel* model = targets.current();
        if (!model || !targets.tracker)
            return;
        const bool succeededBefore = targets.tracker->status().isSuccess();
        targets.tracker->systemNotificationReceived();
        model->bumpAgentStateSoon();
        if (!succeededBefore && targets.tracker && targets.tracker->status().isSuccess())
            model->recordCodexCompletion(targets.pane);
    };
    session.queryColorProvider = [targets]() -> std::pair<Color, Color> {
        if (const AppModel* model = targets.current())
            return {model->theme().foreground, model->theme().background};
        return {Color::grey(1), Color::grey(0)};
    };
    session.inputPath().expandsCollapsedPastes = [targets] {
        const AppModel* model = targets.current();
        return model && model->settings().expandCollapsedPastes;
    };
}

} // namespace kelvra
