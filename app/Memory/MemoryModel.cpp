#include "Memory/MemoryModel.h"

#include "Agents/CLIAgentSessionTracker.h"
#include "Settings/AppSettings.h"
#include "Terminal/TerminalSession.h"
#include "core/DataPaths.h"
#include "core/PrivateDirectory.h"
#include "memory-kit/MemoryPaths.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kelvra {

namespace {

namespace fs = std::filesystem;
using memory::MemoryPaths;

constexpr const char* kTerminalProgram = "Terminal program";

// The live models; main thread only, like the models.
std::vector<MemoryModel*>& liveModels() {
    static std::vector<MemoryModel*> models;
    return models;
}

std::chrono::milliseconds periodFor(std::int64_t seconds) {
    if (seconds == 1)
        return std::chrono::seconds(1);
    if (seconds == 5)
        return std::chrono::seconds(5);
    return std::chrono::seconds(2);
}

std::string agentNameOf(const CLIAgentSessionTracker* tracker) {
    if (tracker && tracker->agent())
        return std::string(tracker->agent()->displayName());
    return kTerminalProgram;
}

// "yyyyMMdd-HHmmss" in the local time zone.
std::string stampOf(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

MemoryModel::MemoryModel(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_timer(std::move(scheduler)) {
    liveModels().push_back(this);
}

MemoryModel::~MemoryModel() { std::erase(liveModels(), this); }

void MemoryModel::setApp(std::weak_ptr<MemoryHost> app) { m_app = std::move(app); }

std::vector<MemoryModel*> MemoryModel::registry() { return liveModels(); }

fs::path MemoryModel::sessionsRootDirectory() {
    const fs::path root = DataPaths::configDirectory() / "memory" / "sessions";
    try {
        PrivateDirectory::create(root);
    } catch (const std::exception&) {
        // the journal writer's own folder creation then fails and is handled there
    }
    return root;
}

std::vector<memory::SessionArchiveIndex::Entry> MemoryModel::recentSessions(const std::string& repoRoot,
                                                                           int limit) const {
    return memory::SessionArchiveIndex::recentSessions(sessionsRootDirectory() / MemoryPaths::repoKey(repoRoot), limit);
}

std::optional<fs::path> MemoryModel::journalOf(const Uuid& pane) const {
    const auto found = m_recorders.find(pane);
    if (found == m_recorders.end())
        return std::nullopt;
    return found->second->writer->fileURL();
}

void MemoryModel::start() {
    m_timer.cancel();
    m_capturePeriod.reset();
    const auto app = m_app.lock();
    if (app && app->settings().memoryEnabled) {
        m_capturePeriod = periodFor(app->settings().memoryCaptureSeconds);
        scheduleNextPass();
        tick();
        return;
    }
    setRecordingPaneIDs({});
    setContextEstimates({});
    m_nudgedPaneIDs.clear();
}

// A repeating timer: each firing schedules the next before its pass, so a slow pass does not
// stretch the period.
void MemoryModel::scheduleNextPass() {
    m_timer.start(*m_capturePeriod, [this] {
        scheduleNextPass();
        tick();
    });
}

void MemoryModel::tick() {
    ++m_capturePasses;
    const auto app = m_app.lock();
    if (!app || !app->settings().memoryEnabled)
        return;
    const AppSettings& settings = app->settings();
    const std::vector<Uuid> panes = app->terminalPaneIDs();
    std::unordered_set<Uuid> live(panes.begin(), panes.end());
    std::unordered_set<Uuid> recorded;
    std::unordered_map<Uuid, PaneContextEstimate> estimates;
    std::unordered_map<std::string, int> claudePanesPerDirectory;

    for (const Uuid& pane : panes) {
        const TerminalSession* session = app->terminalSession(pane);
        const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
        if (session && tracker && tracker->agent() == CLIAgent::claude)
            ++claudePanesPerDirectory[session->hostWorkingDirectory()];
    }

    const Date at = now();
    for (const Uuid& pane : panes) {
        TerminalSession* session = app->terminalSession(pane);
        if (!session)
            continue;
        const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
        const bool isClaude = tracker && tracker->agent() == CLIAgent::claude;
        if (settings.memoryRecycleNudgeEnabled && isClaude) {
            const std::string directory = session->hostWorkingDirectory();
            if (claudePanesPerDirectory[directory] == 1) {
                if (auto estimate = m_contextProbe.estimate(directory, at)) {
                    const auto cutoff = m_recycleCutoffs.find(pane);
                    if (cutoff == m_recycleCutoffs.end() || estimate->messageDate > cutoff->second) {
                        estimates[pane] = *estimate;
                        maybeNudge(pane, *estimate);
                    }
                }
            }
        }
        // Agent panes too are journaled only while their screen shows a full-screen program.
        const std::optional<std::string> text = session->fullScreenProgramText();
        if (!text || text->empty())
            continue;
        const std::string agentName = agentNameOf(tracker);
        auto existing = m_recorders.find(pane);
        if (existing != m_recorders.end() && existing->second->agentName != agentName) {
            const std::shared_ptr<PaneRecorder> previous = existing->second;
            m_recorders.erase(existing);
            previous->writer->seal(std::nullopt, at);
            distillIfConfigured(*previous);
        }
        std::shared_ptr<PaneRecorder> recorder;
        if (const auto found = m_recorders.find(pane); found != m_recorders.end())
            recorder = found->second;
        else
            recorder = makeRecorder(pane, *session);
        if (!recorder)
            continue;
        recorder->writer->observe(*text, at);
        recorded.insert(pane);
    }
    setRecordingPaneIDs(std::move(recorded));
    setContextEstimates(std::move(estimates));
    std::erase_if(m_nudgedPaneIDs, [&](const Uuid& pane) { return !live.contains(pane); });
}

std::shared_ptr<MemoryModel::PaneRecorder> MemoryModel::makeRecorder(const Uuid& pane, TerminalSession& session) {
    const auto app = m_app.lock();
    if (!app)
        return nullptr;
    const std::string directory = session.hostWorkingDirectory();
    const std::optional<fs::path> root = MemoryPaths::findRepoRoot(fs::path(directory));
    const std::string repoFolder = root ? MemoryPaths::repoKey(root->string()) : "no-repo";
    const CLIAgentSessionTracker* tracker = app->agentTracker(pane);
    const std::string agentName = agentNameOf(tracker);
    const std::string agentFolder = MemoryPaths::slug(agentName).value_or("agent");
    const std::string idPrefix = lowercased(pane.toString().substr(0, 8));
    std::string paneTitle = "pane-" + idPrefix;
    if (tracker && tracker->paneName() && !tracker->paneName()->isEmpty())
        paneTitle = tracker->paneName()->toStdString();
    const std::string panePart = MemoryPaths::slug(paneTitle).value_or("pane-" + idPrefix);
    const Date startedAt = now();
    const std::string stamp = stampOf(startedAt);
    const fs::path folder = sessionsRootDirectory() / repoFolder / agentFolder;
    fs::path file = folder / (stamp + "-" + panePart + ".log");
    std::error_code error;
    if (fs::exists(fs::symlink_status(file, error)))
        file = folder / (stamp + "-" + panePart + "-" + idPrefix + ".log");
    const memory::SessionJournalHeader header{paneTitle, agentName, root ? root->string() : directory, startedAt};
    auto recorder = std::make_shared<PaneRecorder>();
    try {
        recorder->writer = std::make_unique<memory::SessionJournalWriter>(file, header);
    } catch (const std::exception&) {
        return nullptr; // the next pass tries again
    }
    recorder->paneID = pane;
    recorder->repoRoot = root ? std::optional<std::string>(root->string()) : std::nullopt;
    recorder->agentName = agentName;
    recorder->startedAt = startedAt;
    m_recorders[pane] = recorder;
    return recorder;
}

void MemoryModel::paneWillClose(const Uuid& pane) {
    if (m_contextEstimates.contains(pane)) {
        auto estimates = m_contextEstimates;
        estimates.erase(pane);
        setContextEstimates(std::move(estimates));
    }
    m_nudgedPaneIDs.erase(pane);
    m_recycleCutoffs.erase(pane);
    if (m_recyclingPaneIDs.erase(pane))
        emit recyclingPaneIDsChanged();
    const auto found = m_recorders.find(pane);
    if (found == m_recorders.end())
        return;
    const std::shared_ptr<PaneRecorder> recorder = found->second;
    m_recorders.erase(found);
    if (m_recordingPaneIDs.contains(pane)) {
        auto recording = m_recordingPaneIDs;
        recording.erase(pane);
        setRecordingPaneIDs(std::move(recording));
    }
    std::optional<std::string> finalText;
    if (const auto app = m_app.lock())
        if (TerminalSession* session = app->terminalSession(pane)) {
            finalText = session->fullScreenProgramText();
            if (!finalText)
                finalText = session->copyOutputText(closingOutputLines);
        }
    recorder->writer->seal(finalText, now());
    distillIfConfigured(*recorder);
}

void MemoryModel::sealAll() {
    const Date at = now();
    for (auto& [pane, recorder] : m_recorders)
        recorder->writer->seal(std::nullopt, at);
    m_recorders.clear();
    setRecordingPaneIDs({});
}

void MemoryModel::maybeNudge(const Uuid& pane, const PaneContextEstimate& estimate) {
    const auto app = m_app.lock();
    if (!app)
        return;
    const std::int64_t threshold = std::max<std::int64_t>(thresholdTokens(app->settings()), 1);
    if (estimate.tokens < threshold / 2) {
        m_nudgedPaneIDs.erase(pane);
        return;
    }
    if (estimate.tokens < threshold || m_nudgedPaneIDs.contains(pane))
        return;
    m_nudgedPaneIDs.insert(pane);
    ToastOptions options;
    options.detail = "Every message re-reads all of it. Recycling keeps the work and restarts the session at a "
                     "fraction of the cost.";
    options.objectID = nudgeObjectPrefix + pane.toString();
    options.kind = ToastKind::info;
    options.action = ToastAction{"Recycle", true, [self = QPointer<MemoryModel>(this), pane] {
                                     if (self)
                                         self->recycleContext(pane);
                                 }};
    app->showToast("Claude context has reached ~" + tokenCountLabel(estimate.tokens) + " tokens", std::move(options));
}

std::int64_t MemoryModel::thresholdTokens(const AppSettings& settings) {
    // Beyond 64 bits (a hand-edited file) the threshold saturates.
    const std::int64_t thousands = settings.memoryRecycleNudgeThresholdKTokens;
    std::int64_t threshold = 0;
    if (__builtin_mul_overflow(thousands, std::int64_t(1000), &threshold))
        threshold = thousands < 0 ? 0 : INT64_MAX;
    return threshold;
}

std::optional<std::int64_t> MemoryModel::recycleChipThreshold(const AppSettings& settings) {
    if (!settings.memoryRecycleNudgeEnabled)
        return std::nullopt;
    return thresholdTokens(settings);
}

std::string MemoryModel::tokenCountLabel(std::int64_t tokens) {
    if (tokens < 1'000'000)
        return std::to_string(tokens / 1000) + "K";
    const double millions = double(tokens) / 1'000'000.0;
    char text[64];
    const bool whole = millions == double(std::int64_t(millions));
    std::snprintf(text, sizeof text, whole || millions >= 10 ? "%.0fM" : "%.1fM", millions);
    return text;
}

void MemoryModel::setRecordingPaneIDs(std::unordered_set<Uuid> panes) {
    if (panes == m_recordingPaneIDs)
        return;
    m_recordingPaneIDs = std::move(panes);
    emit recordingPaneIDsChanged();
}

void MemoryModel::setContextEstimates(std::unordered_map<Uuid, PaneContextEstimate> estimates) {
    if (estimates == m_contextEstimates)
        return;
    m_contextEstimates = std::move(estimates);
    emit contextEstimatesChanged();
}

void MemoryModel::setLastDistillError(std::optional<std::string> error) {
    if (error == m_lastDistillError)
        return;
    m_lastDistillError = std::move(error);
    emit lastDistillErrorChanged();
}

} // namespace kelvra
