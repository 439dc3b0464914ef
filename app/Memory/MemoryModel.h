#pragma once

#include "AI/AIChatMessage.h"
#include "AI/LocalAIProvider.h"
#include "Memory/ClaudeContextProbe.h"
#include "Memory/MemoryHost.h"
#include "Memory/PaneContextEstimate.h"
#include "Scheduler/ScheduledTask.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"
#include "memory-kit/SessionArchiveIndex.h"
#include "memory-kit/SessionJournalWriter.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvra {

struct AppSettings;

// The application's memory engine, one per process and owned by the application model. Every few
// seconds it journals the screen of each terminal pane that shows a full-screen program into a
// session journal under the data directory (memory/sessions/<repository key>/<agent>/…), where
// kelvra-memory-mcp finds it for its session recall; it estimates the context size of Claude Code
// panes from their transcripts, nudges once per crossing of the user's threshold, and distils a
// closed pane's journal into a summary beside it through the configured language model.
//
// Main thread only. The four published values have a signal each and are assigned only when they
// change. While the host is gone or unset, passes, nudges and distillations do nothing; closing a
// pane and sealAll() still seal journals.
class MemoryModel final : public QObject {
    Q_OBJECT

public:
    enum class DistillStyle { handover, recycle };
    using Clock = std::function<Date()>;

    static const std::string handoverPrompt;
    static const std::string recyclePrompt;
    static constexpr std::size_t handoverJournalCharacters = 24000;
    static constexpr std::size_t recycleJournalCharacters = 80000;
    // Journals of no more characters than this are not worth a model call.
    static constexpr std::size_t minimumDistilledCharacters = 200;
    static constexpr std::int64_t closingOutputLines = 400;
    static constexpr const char* nudgeObjectPrefix = "memory-nudge-";

    explicit MemoryModel(std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), QObject* parent = nullptr);
    ~MemoryModel() override;

    // The owner; set once it exists. Held weakly.
    void setApp(std::weak_ptr<MemoryHost> app);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Published.
    const std::unordered_set<Uuid>& recordingPaneIDs() const { return m_recordingPaneIDs; }
    const std::optional<std::string>& lastDistillError() const { return m_lastDistillError; }
    const std::unordered_map<Uuid, PaneContextEstimate>& contextEstimates() const { return m_contextEstimates; }
    const std::unordered_set<Uuid>& recyclingPaneIDs() const { return m_recyclingPaneIDs; }

    // (Re)starts capture at the period the settings ask for (1 or 5 s, any other value 2 s) with
    // one pass at once, or stops it and clears what the last pass published. Open journals stay
    // open either way.
    void start();
    // The pane closes: forgets it and seals its journal with its last screen, or the last 400
    // lines of its output, then distils it when configured. Call while its session still exists.
    void paneWillClose(const Uuid& pane);
    // Termination: seals every journal without a final text; distils nothing.
    void sealAll();

    // Every live model, for the termination flush.
    static std::vector<MemoryModel*> registry();
    // <data directory>/memory/sessions, created (0700) on every call; failures are ignored.
    static std::filesystem::path sessionsRootDirectory();
    // Recorded sessions of one repository, newest first.
    std::vector<memory::SessionArchiveIndex::Entry> recentSessions(const std::string& repoRoot, int limit) const;

    // The nudge's threshold in tokens: memoryRecycleNudgeThresholdKTokens × 1000, saturating.
    static std::int64_t thresholdTokens(const AppSettings& settings);
    // What a pane header passes to its recycle chip: the threshold while the nudge is on, none
    // (no chip) while it is off.
    static std::optional<std::int64_t> recycleChipThreshold(const AppSettings& settings);
    // "182K" below a million, then "1M", "1.5M", "12M".
    static std::string tokenCountLabel(std::int64_t tokens);

    // Writes the model's summary of the journal beside it ("<stamp>-<pane>.summary.md", 0600), or
    // records why it could not in lastDistillError. Journals of 200 characters or fewer are
    // skipped. Safe to outlive the model: it then stops after the model call.
    QCoro::Task<void> distill(std::filesystem::path journal, std::string agentName,
                              std::optional<std::string> repoRoot, LocalAIProvider provider, DistillStyle style);
    // The two messages a distillation sends.
    static std::vector<AIChatMessage> distillMessages(std::string_view journalText, const std::string& agentName,
                                                      const std::optional<std::string>& repoRoot, DistillStyle style);

    // Context recycling: checkpoint the pane's journal, distil it, build a briefing, optionally
    // let the review sheet edit it, type the agent's clear command and stage the briefing. Every
    // refusal and stage is a toast. Started by the recycle chip, the nudge's action and the
    // command palette; announces each request with recycleRequested first.
    void recycleContext(const Uuid& pane);
    // The review sheet's answers; each sheet gives exactly one of them.
    void confirmRecycle(const Uuid& pane, const std::string& briefing);
    void cancelRecycle(const Uuid& pane);
    // Stages a briefing from the pane's own journal, or from the newest recorded session of its
    // repository, without clearing anything. True when one was staged.
    bool restoreContext(const Uuid& pane);

    // The agent's command that starts a fresh conversation; none where no verified one exists.
    static std::optional<std::string> clearCommand(CLIAgent agent);
    static std::string recycleBriefing(const std::string& sessionTitle, const std::optional<std::string>& summary,
                                       const std::optional<std::string>& journalTail);
    static std::string briefing(const std::string& sessionTitle, const std::optional<std::string>& summary,
                                const std::optional<std::string>& journalTail);
    // "memory-recycle-<pane>", the progress toast's tag.
    static std::string recycleObjectID(const Uuid& pane);

    // The recycle typed the agent's clear command into the pane then: transcript replies not later
    // than that give the pane no estimate.
    void setRecycleCutoff(const Uuid& pane, Date at) { m_recycleCutoffs[pane] = at; }
    std::optional<Date> recycleCutoff(const Uuid& pane) const;

    // How many capture passes ran (they do nothing without a host or with capture off).
    std::uint64_t capturePasses() const { return m_capturePasses; }
    // The period of the running capture timer; none while capture is off.
    std::optional<std::chrono::milliseconds> capturePeriod() const { return m_capturePeriod; }
    // The open journal of a pane, if any.
    std::optional<std::filesystem::path> journalOf(const Uuid& pane) const;
    ClaudeContextProbe& contextProbe() { return m_contextProbe; }

signals:
    void recordingPaneIDsChanged();
    void lastDistillErrorChanged();
    void contextEstimatesChanged();
    void recyclingPaneIDsChanged();
    void recycleRequested(const kelvra::Uuid& pane);

private:
    struct PaneRecorder {
        Uuid paneID;
        std::unique_ptr<memory::SessionJournalWriter> writer;
        std::optional<std::string> repoRoot;
        std::string agentName;
        Date startedAt;
    };

    void tick();
    void scheduleNextPass();
    std::shared_ptr<PaneRecorder> makeRecorder(const Uuid& pane, TerminalSession& session);
    void maybeNudge(const Uuid& pane, const PaneContextEstimate& estimate);
    void distillIfConfigured(const PaneRecorder& recorder);
    void setRecordingPaneIDs(std::unordered_set<Uuid> panes);
    void setContextEstimates(std::unordered_map<Uuid, PaneContextEstimate> estimates);
    void setLastDistillError(std::optional<std::string> error);
    Date now() const { return m_clock(); }

    bool isAgentBusy(const CLIAgentSessionTracker& tracker) const;
    void setRecycling(const Uuid& pane, bool recycling);
    void toast(std::string text, ToastKind kind, bool persistent = false, std::optional<std::string> objectID = {});
    void removeRecycleToast(const Uuid& pane);
    QCoro::Task<void> finishRecycle(Uuid pane, std::filesystem::path journal, std::string agentName,
                                    std::optional<std::string> repoRoot, std::string clearCommand);
    std::optional<CLIAgent> recycleReadyAgent(const Uuid& pane, const std::string& phase);
    QCoro::Task<void> performRecycle(Uuid pane, std::string clearCommand, std::string briefing);

    std::weak_ptr<MemoryHost> m_app;
    std::unordered_set<Uuid> m_recordingPaneIDs;
    std::optional<std::string> m_lastDistillError;
    std::unordered_map<Uuid, PaneContextEstimate> m_contextEstimates;
    std::unordered_set<Uuid> m_recyclingPaneIDs;
    std::unordered_map<Uuid, std::shared_ptr<PaneRecorder>> m_recorders;
    ClaudeContextProbe m_contextProbe;
    std::unordered_set<Uuid> m_nudgedPaneIDs;
    std::unordered_map<Uuid, Date> m_recycleCutoffs;

    std::shared_ptr<Scheduler> m_scheduler;
    Clock m_clock = [] { return std::chrono::system_clock::now(); };
    std::optional<std::chrono::milliseconds> m_capturePeriod;
    std::uint64_t m_capturePasses = 0;
    ScheduledTask m_timer;
};

} // namespace kelvra
