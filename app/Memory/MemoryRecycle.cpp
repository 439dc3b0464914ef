#include "Memory/MemoryModel.h"

#include "AI/PromptImprover.h"
#include "Agents/CLIAgentSessionTracker.h"
#include "Scheduler/SchedulerSleep.h"
#include "Settings/AppSettings.h"
#include "Terminal/TerminalSession.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "memory-kit/MemoryPaths.h"
#include "memory-kit/MemoryText.h"

#include <QPointer>

namespace kelvra {

namespace {

namespace fs = std::filesystem;
namespace MemoryText = memory::MemoryText;
using namespace std::chrono_literals;

// Journals are capped near 2 MiB by their writer; anything far beyond is not ours to read back.
constexpr std::uint64_t kMaxReadBytes = 64ull * 1024 * 1024;
constexpr std::size_t kRecycleTailCharacters = 12000;
constexpr std::size_t kRestoreTailCharacters = 10000;

constexpr const char* kHeadPrefix = "Context restore from Kelvra Memory \u2014 ";
constexpr const char* kTrailer =
    "\n\n---\nContinue this work from where it stopped. Do not redo finished steps and do not repeat approaches "
    "listed as pitfalls. The kelvra-memory MCP tools (session_recall, memory_search) hold more project memory if "
    "you need it.";
constexpr const char* kRawCaptureHeading = "Raw capture of the session (screen frames, oldest first):\n\n";
constexpr const char* kNoContent = "(no captured content)";

// An empty text counts as absent.
const std::string* present(const std::optional<std::string>& text) {
    return text && !text->empty() ? &*text : nullptr;
}

std::string head(const std::string& sessionTitle) { return kHeadPrefix + sessionTitle + ":\n\n"; }

std::string last(const std::string& text, std::size_t characters) {
    return std::string(MemoryText::suffixCharacters(text, characters));
}

std::optional<std::string> readText(const fs::path& file) { return DataPaths::readBounded(file, kMaxReadBytes); }

std::optional<std::string> tailOf(const fs::path& journal, std::size_t characters) {
    std::optional<std::string> text = readText(journal);
    if (!text)
        return std::nullopt;
    return last(*text, characters);
}

} // namespace

std::optional<std::string> MemoryModel::clearCommand(CLIAgent agent) {
    switch (agent) {
    case CLIAgent::claude:
    case CLIAgent::codex:
    case CLIAgent::kimi:
    case CLIAgent::droid:
        return "/clear";
    case CLIAgent::openCode:
        return "/new";
    default:
        return std::nullopt;
    }
}

std::string MemoryModel::recycleObjectID(const Uuid& pane) { return "memory-recycle-" + pane.toString(); }

std::string MemoryModel::recycleBriefing(const std::string& sessionTitle, const std::optional<std::string>& summary,
                                         const std::optional<std::string>& journalTail) {
    std::string body;
    if (const std::string* text = present(summary)) {
        body = last(*text, 24000);
        if (const std::string* tail = present(journalTail))
            body += "\n\n## Recent terminal activity (verbatim, newest last)\n\n" + last(*tail, 8000);
    } else if (const std::string* tail = present(journalTail)) {
        body = kRawCaptureHeading + last(*tail, 12000);
    } else {
        body = kNoContent;
    }
    return head(sessionTitle) + body + kTrailer;
}

std::string MemoryModel::briefing(const std::string& sessionTitle, const std::optional<std::string>& summary,
                                  const std::optional<std::string>& journalTail) {
    std::string body;
    if (const std::string* text = present(summary))
        body = last(*text, 11000);
    else if (const std::string* tail = present(journalTail))
        body = kRawCaptureHeading + last(*tail, 10500);
    else
        body = kNoContent;
    return head(sessionTitle) + body + kTrailer;
}

std::optional<Date> MemoryModel::recycleCutoff(const Uuid& pane) const {
    const auto found = m_recycleCutoffs.find(pane);
    if (found == m_recycleCutoffs.end())
        return std::nullopt;
    return found->second;
}

// A blocked agent waits on the person (a permission prompt): clearing it now would answer that
// prompt with the clear command.
bool MemoryModel::isAgentBusy(const CLIAgentSessionTracker& tracker) const {
    return tracker.status().isBlocked() || tracker.isWorking(now());
}

void MemoryModel::setRecycling(const Uuid& pane, bool recycling) {
    const bool changed = recycling ? m_recyclingPaneIDs.insert(pane).second : m_recyclingPaneIDs.erase(pane) > 0;
    if (changed)
        emit recyclingPaneIDsChanged();
}

void MemoryModel::toast(std::string text, ToastKind kind, bool persistent, std::optional<std::string> objectID) {
    const auto app = m_app.lock();
    if (!app)
        return;
    ToastOptions options;
    options.kind = kind;
    options.persistent = persistent;
    options.objectID = std::move(objectID);
    app->showToast(std::move(text), std::move(options));
}

void MemoryModel::removeRecycleToast(const Uuid& pane) {
    if (const auto app = m_app.lock())
        app->removeToast(recycleObjectID(pane));
}

void MemoryModel::recycleContext(const Uuid& pane) {
    emit recycleRequested(pane);
    const auto app = m_app.lock();
    if (!app)
        return;
    if (!app->terminalSession(pane))
        return toast("That pane is gone \u2014 nothing to recycle", ToastKind::error);
    if (m_recyclingPaneIDs.contains(pane))
        return toast("A context recycle is already running for this pane", ToastKind::info);
    const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
    if (!tracker || !tracker->agent())
        return toast("No agent is running in this pane \u2014 nothing to recycle", ToastKind::error);
    const CLIAgent agent = *tracker->agent();
    const std::optional<std::string> command = clearCommand(agent);
    if (!command)
        return toast("Recycle needs a verified clear command \u2014 " + std::string(agent.displayName()) +
                         " has none yet",
                     ToastKind::error);
    if (isAgentBusy(*tracker))
        return toast("The agent is still working \u2014 let it finish before recycling", ToastKind::error);
    const auto found = m_recorders.find(pane);
    if (found == m_recorders.end())
        return toast("No captured session for this pane yet \u2014 is memory capture enabled?", ToastKind::error);

    setRecycling(pane, true);
    const std::shared_ptr<PaneRecorder> recorder = found->second;
    recorder->writer->checkpoint(now());
    toast("Recycling context \u2014 distilling the session\u2026", ToastKind::info, true, recycleObjectID(pane));
    // Started from the event loop, so that the continuation never runs inside the caller (a
    // click, a toast's action).
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<MemoryModel>(this), pane, journal = recorder->writer->fileURL(),
         agentName = recorder->agentName, repoRoot = recorder->repoRoot, command = *command] {
            if (self)
                QCoro::connect(self->finishRecycle(pane, journal, agentName, repoRoot, command), self.data(), [] {});
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> MemoryModel::finishRecycle(Uuid pane, fs::path journal, std::string agentName,
                                             std::optional<std::string> repoRoot, std::string clearCommand) {
    const QPointer<MemoryModel> self(this);
    if (const auto app = m_app.lock(); app && app->settings().memoryDistillOnClose)
        if (std::optional<LocalAIProvider> provider = PromptImprover::makeProvider(app->settings()))
            co_await distill(journal, agentName, repoRoot, std::move(*provider), DistillStyle::recycle);
    if (!self)
        co_return;
    // Whatever summary lies beside the journal: this run's, or one an earlier distillation left.
    const std::optional<std::string> summary = readText(memory::SessionArchiveIndex::summaryURL(journal));
    const std::optional<std::string> tail = tailOf(journal, kRecycleTailCharacters);

    const auto app = m_app.lock();
    if (!app || !app->terminalSession(pane)) {
        setRecycling(pane, false);
        removeRecycleToast(pane);
        co_return;
    }
    const std::optional<CLIAgent> agent = recycleReadyAgent(pane, "distillation");
    if (!agent) {
        setRecycling(pane, false);
        removeRecycleToast(pane);
        co_return;
    }
    const std::string text = recycleBriefing("this pane's session (recycled)", summary, tail);
    if (!app->settings().memoryRecycleReviewBriefing) {
        co_await performRecycle(pane, clearCommand, text);
        if (!self)
            co_return;
        setRecycling(pane, false);
        removeRecycleToast(pane);
        co_return;
    }
    app->presentRecycleReview(pane, *agent, clearCommand, text, present(summary) != nullptr);
    removeRecycleToast(pane);
}

std::optional<CLIAgent> MemoryModel::recycleReadyAgent(const Uuid& pane, const std::string& phase) {
    const auto app = m_app.lock();
    if (!app)
        return std::nullopt;
    const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
    if (!tracker || !tracker->agent()) {
        toast("The agent exited during " + phase + " \u2014 recycle cancelled", ToastKind::error);
        return std::nullopt;
    }
    if (isAgentBusy(*tracker)) {
        toast("The agent started working during " + phase + " \u2014 recycle cancelled", ToastKind::error);
        return std::nullopt;
    }
    return tracker->agent();
}

QCoro::Task<void> MemoryModel::performRecycle(Uuid pane, std::string clearCommand, std::string briefing) {
    const QPointer<MemoryModel> self(this);
    const auto alive = [&]() -> std::shared_ptr<MemoryHost> { return self ? self->m_app.lock() : nullptr; };
    Date cutoff;
    {
        const auto app = alive();
        TerminalSession* session = app ? app->terminalSession(pane) : nullptr;
        if (!session)
            co_return;
        cutoff = now();
        session->submitExpandedPrompt(clearCommand, clearCommand);
        m_recycleCutoffs[pane] = cutoff;
        if (m_contextEstimates.contains(pane)) {
            auto estimates = m_contextEstimates;
            estimates.erase(pane);
            setContextEstimates(std::move(estimates));
        }
    }
    const std::shared_ptr<Scheduler> scheduler = m_scheduler;
    co_await SchedulerSleep{scheduler, 1500ms};
    for (int check = 0; check < 8; ++check) {
        const auto app = alive();
        if (!app)
            co_return;
        const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
        if (!tracker)
            break;
        // The agent redrew after the clear and has been quiet for over a second since.
        if (!tracker->isEventDriven() && tracker->lastOutputAt() > cutoff && now() - tracker->lastOutputAt() > 1s)
            break;
        co_await SchedulerSleep{scheduler, 500ms};
    }
    const auto app = alive();
    if (!app || !app->terminalSession(pane))
        co_return;
    if (app->injectPrompt(pane, briefing))
        toast("Context recycled \u2014 the briefing is staged, press \u23CE to send it", ToastKind::success);
}

void MemoryModel::confirmRecycle(const Uuid& pane, const std::string& briefing) {
    const auto app = m_app.lock();
    if (!app)
        return;
    if (!app->terminalSession(pane)) {
        setRecycling(pane, false);
        return toast("That pane is gone \u2014 nothing to recycle", ToastKind::error);
    }
    const std::optional<CLIAgent> agent = recycleReadyAgent(pane, "review");
    if (!agent)
        return setRecycling(pane, false);
    const std::optional<std::string> command = clearCommand(*agent);
    if (!command) {
        setRecycling(pane, false);
        return toast("Recycle needs a verified clear command \u2014 " + std::string(agent->displayName()) +
                         " has none yet",
                     ToastKind::error);
    }
    const std::string trimmed(TextTrim::whitespaceAndNewlines(briefing));
    if (trimmed.empty()) {
        setRecycling(pane, false);
        return toast("The briefing is empty \u2014 recycle cancelled, nothing was cleared", ToastKind::error);
    }
    setRecycling(pane, true);
    toast("Recycling context \u2014 clearing " + std::string(agent->displayName()) + "\u2026", ToastKind::info, true,
          recycleObjectID(pane));
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<MemoryModel>(this), pane, command = *command, trimmed] {
            if (!self)
                return;
            QCoro::connect(self->performRecycle(pane, command, trimmed), self.data(), [self, pane] {
                if (!self)
                    return;
                self->setRecycling(pane, false);
                self->removeRecycleToast(pane);
            });
        },
        Qt::QueuedConnection);
}

void MemoryModel::cancelRecycle(const Uuid& pane) {
    if (m_recyclingPaneIDs.contains(pane)) {
        setRecycling(pane, false);
        toast("Recycle cancelled \u2014 nothing was cleared", ToastKind::success);
    }
}

bool MemoryModel::restoreContext(const Uuid& pane) {
    const auto app = m_app.lock();
    if (!app)
        return false;
    TerminalSession* session = app->terminalSession(pane);
    if (!session)
        return false;
    std::optional<std::string> title;
    std::optional<std::string> summary;
    fs::path journal;
    if (const auto found = m_recorders.find(pane); found != m_recorders.end()) {
        found->second->writer->checkpoint(now());
        title = "this pane's current session";
        journal = found->second->writer->fileURL();
    } else if (const auto root = memory::MemoryPaths::findRepoRoot(fs::path(session->hostWorkingDirectory()))) {
        const std::vector<memory::SessionArchiveIndex::Entry> entries = recentSessions(root->string(), 200);
        const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
        const std::string agentName =
            tracker && tracker->agent() ? std::string(tracker->agent()->displayName()) : "Terminal program";
        const std::string wanted = memory::MemoryPaths::slug(agentName).value_or("agent");
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const auto& candidate) { return candidate.agentSlug == wanted; });
        if (entry == entries.end() && !entries.empty())
            entry = entries.begin();
        if (entry != entries.end()) {
            title = "session " + entry->displayName;
            if (entry->summaryURL)
                summary = readText(*entry->summaryURL);
            journal = entry->journalURL;
        }
    }
    if (!title) {
        toast("No recorded session to restore for this pane", ToastKind::success);
        return false;
    }
    const std::string text = briefing(*title, summary, tailOf(journal, kRestoreTailCharacters));
    if (!app->injectPrompt(pane, text))
        return false;
    toast("Context restore staged \u2014 review and press \u23CE", ToastKind::success);
    return true;
}

} // namespace kelvra
