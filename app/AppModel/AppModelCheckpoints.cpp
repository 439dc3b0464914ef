#include "AppModel/AppModel.h"

#include <QFutureWatcher>
#include <QPointer>

#include "AppModel/StartupRun.h"
#include "Checkpoints/CheckpointRowPresenter.h"

namespace kelvra {

namespace {

constexpr std::string_view partialPrefix = "PARTIAL|";

ToastOptions toastOf(ToastKind kind) {
    ToastOptions options;
    options.kind = kind;
    return options;
}

std::optional<std::string> queryText(const CLIAgentSessionTracker& tracker) {
    if (const auto& query = tracker.latestQuery())
        return query->toStdString();
    return std::nullopt;
}

} // namespace

void AppModel::startCheckpointSweep(StartupRun&) {
    m_checkpoints->startupSweep();
}

void AppModel::noteCheckpointPane(const Uuid& pane) {
    const TerminalSession* session = m_terminalSessions.find(pane);
    if (session)
        m_checkpoints->notePane(pane, session->hostWorkingDirectory());
}

// The directory and the settings are read now, not when the caller armed or asked.
std::optional<QFuture<void>> AppModel::recordCheckpoint(CheckpointTrigger trigger, const Uuid& pane,
                                                        std::optional<CLIAgent> agent,
                                                        std::optional<std::string> prompt) {
    const TerminalSession* session = m_terminalSessions.find(pane);
    if (!session || !m_settings.agentCheckpointsEnabled)
        return std::nullopt;
    return m_checkpoints->record(trigger, pane, session->hostWorkingDirectory(), agent, std::move(prompt),
                                 m_settings.checkpointRetentionCount);
}

// A prompt waits for its checkpoint at most 2 s; a slower checkpoint goes on by itself.
void AppModel::installCheckpointBarriers(const Uuid& pane, TerminalSession& session) {
    const QPointer<AppModel> model(this);
    const QPointer<TerminalSession> target(&session);
    const auto current = [model, pane, target]() -> AppModel* {
        if (!model || !target || model->m_terminalSessions.find(pane) != target.data())
            return nullptr;
        return model.data();
    };
    session.inputPath().preSubmitBarrier = [current, pane](const std::string& text, std::function<void()> resume) {
        AppModel* self = current();
        const CLIAgentSessionTracker* tracker = self ? self->m_agentTrackers.find(pane) : nullptr;
        if (!self || !tracker || !tracker->agent() || CLIAgent::detect(text)) {
            resume();
            return;
        }
        self->resumeAfterCheckpoint(self->recordCheckpoint(CheckpointTrigger::beforePrompt, pane, tracker->agent(), text),
                                    std::move(resume));
    };
    // A Return that answers a waiting agent is not a new turn.
    session.inputPath().rawReturnBarrier = [current, pane](std::function<void()> resume) {
        AppModel* self = current();
        const CLIAgentSessionTracker* tracker = self ? self->m_agentTrackers.find(pane) : nullptr;
        if (!self || !tracker || !tracker->agent() || tracker->status().isBlocked()) {
            resume();
            return;
        }
        self->resumeAfterCheckpoint(
            self->recordCheckpoint(CheckpointTrigger::beforePrompt, pane, tracker->agent(), std::nullopt),
            std::move(resume));
    };
}

void AppModel::resumeAfterCheckpoint(std::optional<QFuture<void>> checkpoint, std::function<void()> resume) {
    if (!checkpoint || checkpoint->isFinished()) {
        resume();
        return;
    }
    struct Wait {
        std::function<void()> resume;
        std::shared_ptr<Scheduler> scheduler;
        Scheduler::Handle cap = 0;
        void end() {
            if (!resume)
                return;
            scheduler->cancel(cap);
            std::exchange(resume, nullptr)();
        }
    };
    auto wait = std::make_shared<Wait>(Wait{std::move(resume), m_scheduler});
    wait->cap = m_scheduler->schedule(checkpointBarrierCap, [wait] { wait->end(); });
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [wait, watcher] {
        watcher->deleteLater();
        wait->end();
    });
    watcher->setFuture(*checkpoint);
}

void AppModel::recordAgentEventCheckpoint(const Uuid& pane, const CLIAgentEvent& event) {
    std::optional<CheckpointTrigger> trigger;
    if (event.type == CLIAgentEventType::promptSubmit)
        trigger = CheckpointTrigger::beforePrompt;
    else if (event.type == CLIAgentEventType::stop)
        trigger = CheckpointTrigger::afterTurn;
    if (!trigger)
        return;
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    std::optional<std::string> prompt = event.query;
    if (!prompt && tracker)
        prompt = queryText(*tracker);
    recordCheckpoint(*trigger, pane, tracker ? tracker->agent() : std::nullopt, std::move(prompt));
}

// Runs for every output chunk: within the throttle it ends after one time comparison.
void AppModel::scheduleQuietCheckpoint(const Uuid& pane) {
    if (!m_settings.agentCheckpointsEnabled)
        return;
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    if (!tracker || !tracker->agent() || tracker->isEventDriven() || !tracker->hasUserInteracted())
        return;
    const Date armedAt = now();
    if (const auto armed = m_quietCheckpointArmedAt.find(pane);
        armed != m_quietCheckpointArmedAt.end() && armedAt - armed->second < quietCheckpointArmingThrottle)
        return;
    m_quietCheckpointArmedAt[pane] = armedAt;
    auto& work = m_quietCheckpointWork[pane];
    if (!work)
        work = std::make_unique<ScheduledTask>(m_scheduler);
    work->start(quietCheckpointDelay, [this, pane] { fireQuietCheckpoint(pane); });
}

void AppModel::fireQuietCheckpoint(const Uuid& pane) {
    // The slot is idle while its action runs, so it may go now.
    m_quietCheckpointWork.erase(pane);
    m_quietCheckpointArmedAt.erase(pane);
    if (!m_settings.agentCheckpointsEnabled)
        return;
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    if (!tracker || !m_terminalSessions.find(pane))
        return;
    if (!tracker->agent() || tracker->isEventDriven() || !tracker->hasUserInteracted())
        return;
    if (now() - tracker->lastOutputAt() <= quietCheckpointThreshold) {
        scheduleQuietCheckpoint(pane);
        return;
    }
    if (tracker->status().isBlocked())
        return;
    recordCheckpoint(CheckpointTrigger::afterTurn, pane, tracker->agent(), queryText(*tracker));
}

void AppModel::recordCodexCompletion(const Uuid& pane) {
    const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
    if (!tracker || tracker->agent() != std::optional<CLIAgent>(CLIAgent::codex))
        return;
    recordCheckpoint(CheckpointTrigger::afterTurn, pane, CLIAgent::codex, queryText(*tracker));
}

void AppModel::forgetCheckpointPane(const Uuid& pane) {
    m_checkpoints->forgetPane(pane);
    m_quietCheckpointWork.erase(pane);
    m_quietCheckpointArmedAt.erase(pane);
}

void AppModel::restoreCheckpoint(const AgentCheckpoint& checkpoint, const std::string& repoKey) {
    if (m_checkpoints->restoringRepoKeys().contains(repoKey)) {
        showToast("A rewind is already in progress", toastOf(ToastKind::info));
        return;
    }
    const Date at = now();
    for (const auto& [pane, repo] : m_checkpoints->paneRepoKey()) {
        if (repo.key != repoKey)
            continue;
        const CLIAgentSessionTracker* tracker = m_agentTrackers.find(pane);
        if (!tracker || !tracker->agent())
            continue;
        if (tracker->status().isBlocked() || tracker->isWorking(at)) {
            showToast("An agent is still working in this repository — stop it before rewinding",
                      toastOf(ToastKind::error));
            return;
        }
    }
    QCoro::connect(runRewind(checkpoint, repoKey, m_checkpoints->toplevel(repoKey), m_settings.checkpointRetentionCount,
                             CheckpointRowPresenter::relativeTime(checkpoint.timestamp, at)),
                   this, [] {});
}

QCoro::Task<void> AppModel::runRewind(AgentCheckpoint checkpoint, std::string repoKey,
                                      std::optional<std::string> toplevel, std::int64_t retention,
                                      std::string relativePhrase) {
    const QPointer<AppModel> self(this);
    const CheckpointEngine::RestoreOutcome outcome = co_await m_checkpoints->rewind(checkpoint, repoKey, retention);
    if (!self)
        co_return;
    if (outcome.error && outcome.error->starts_with(partialPrefix)) {
        showToast("Rewind partially applied — " + outcome.error->substr(partialPrefix.size()),
                  toastOf(ToastKind::error));
    } else if (outcome.error) {
        showToast("Rewind failed: " + *outcome.error, toastOf(ToastKind::error));
        co_return;
    } else {
        ToastOptions options = toastOf(ToastKind::success);
        if (const auto& undo = outcome.undoTarget)
            options.action = ToastAction{"Undo", false, [self, undo = *undo, repoKey] {
                                             if (self)
                                                 self->restoreCheckpoint(undo, repoKey);
                                         }};
        showToast(checkpoint.trigger == CheckpointTrigger::beforeRewind
                      ? "Rewind undone — working tree is back to where it was"
                      : "Working tree rewound to the checkpoint from " + relativePhrase,
                  std::move(options));
    }
    if (toplevel)
        refreshAfterWorkingTreeRewrite(*toplevel);
}

// Unsaved edits are never overwritten: those documents are counted and left as they are.
void AppModel::refreshAfterWorkingTreeRewrite(const std::string& toplevel) {
    if (m_gitSidebar && m_gitSidebar->repoPath() == toplevel)
        m_gitSidebar->refresh();
    for (const auto& [pane, review] : m_gitReviewModels) {
        if (review->repoPath() == toplevel)
            review->refresh();
    }
    const std::string prefix = toplevel.ends_with('/') ? toplevel : toplevel + "/";
    int kept = 0;
    for (const auto& [pane, viewer] : m_fileViewerModels) {
        for (const auto& document : viewer->documents()) {
            if (!document->path().starts_with(prefix))
                continue;
            if (document->isDirty())
                ++kept;
            else
                document->reload();
        }
    }
    if (kept > 0)
        showToast(std::to_string(kept) + " unsaved editor tab" + (kept == 1 ? " kept its" : "s kept their") +
                      " edits — reload to see the rewound file",
                  toastOf(ToastKind::info));
}

} // namespace kelvra
