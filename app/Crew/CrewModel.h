#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "Agents/CLIAgent.h"
#include "AppModel/TerminalPrelaunchOutcome.h"
#include "Crew/CrewAssignment.h"
#include "Crew/CrewLaunchOptions.h"
#include "Crew/CrewHatLogic.h"
#include "Crew/CrewHost.h"
#include "Crew/CrewMail.h"
#include "Crew/CrewMailReveal.h"
#include "Crew/CrewMailWait.h"
#include "Crew/CrewMember.h"
#include "Crew/CrewPresence.h"
#include "Crew/CrewPrompts.h"
#include "Crew/CrewRateLimiter.h"
#include "Crew/CrewStore.h"
#include "Crew/CrewWorktrees.h"
#include "Scheduler/ScheduledTask.h"
#include "Swarm/SwarmMemberLink.h"
#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"
#include "crew-kit/CrewSocketListener.h"
#include "crew-kit/CrewSocketPaths.h"

namespace kelvra {

// How a crew model is made.
struct CrewModelOptions {
    // Opens the socket and provisions the crew tool while the crew is on. Off for every model a
    // test makes unless the test asks, so that tests never touch the user's socket or tools.
    bool hostsServices = false;
    std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop();
    std::function<Date()> clock; // the system's time when empty
};

// The application's one crew model: the roster of every workspace's crew (saved in crew.json),
// the transient state of every crew pane, each pane's mail queue and its delivery, and the crew
// socket through which the crew tool reaches the application. The application model creates it
// at start-up, hands it a CrewHost over itself, starts it once the layout is restored and tells
// it when agents start and exit and when panes close. Main thread only; every delay runs on the
// scheduler it is given.
class CrewModel final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;
    using Peer = crew::CrewSocketListener::Peer;

    static constexpr std::chrono::milliseconds saveDelay{500};
    static constexpr std::chrono::milliseconds batchDelay{800}; // joins and kept worktrees
    static constexpr std::chrono::milliseconds announcementDelay{4000};
    static constexpr std::chrono::milliseconds pumpInterval{1000};
    static constexpr std::chrono::seconds quickExit{4};
    static constexpr std::chrono::seconds typingPause{3};
    static constexpr std::chrono::seconds launchReadiness{6};
    static constexpr std::chrono::seconds turnEndWithoutHooks{10};
    static constexpr std::size_t maxBodyCharacters = 8000;
    static constexpr std::size_t maxWaitingMessages = 30;

    // The transient state of one crew pane, made on first need and dropped when the pane closes.
    struct Runtime {
        std::optional<Date> pendingUntil; // a planned seat counts as reserved until then
        bool isPreparing = false;         // its worktree is being made
        std::vector<std::function<void()>> preparationWaiters; // each resumed once
        std::optional<Date> launchedAt;
        std::optional<std::string> launchCommand;
        bool isNewSeat = false;
        bool needsAnnouncement = false;
        std::shared_ptr<ScheduledTask> announcement;
        std::shared_ptr<SwarmMemberLink> link;
        bool forcesNextDelivery = false; // the next delivery does not wait for the person
        std::optional<CrewAssignment> pendingBrief;
        std::optional<Uuid> owesReportTo; // the pane this worker owes a report
    };

    using Options = CrewModelOptions;

    // Loads the roster; opens no socket and touches no pane.
    explicit CrewModel(CrewStore store, Options options = {}, QObject* parent = nullptr);
    ~CrewModel() override;

    // --- State, start-up and pane lifecycle ---
    void setApp(std::weak_ptr<CrewHost> app) { m_app = std::move(app); }
    std::shared_ptr<CrewHost> app() const { return m_app.lock(); }
    const std::vector<CrewMember>& members() const { return m_members; }
    const std::map<Uuid, std::vector<CrewMail>>& mail() const { return m_mail; }
    const std::optional<CrewMailReveal>& mailReveal() const { return m_mailReveal; }
    const std::unordered_map<Uuid, Runtime>& runtime() const { return m_runtime; }
    // The record of the pane, made when missing (launch planning fills in a planned seat).
    Runtime& runtimeRecord(const Uuid& pane) { return m_runtime[pane]; }
    const std::unordered_map<Uuid, Uuid>& workspaceOf() const { return m_workspaceOf; }
    const CrewStore& store() const { return m_store; }
    const std::string& socketPath() const { return m_socketPath; }
    bool isListening() const { return m_listener != nullptr; }
    // Members whose kept worktrees wait to be reported together.
    const std::vector<std::string>& keptBatch() const { return m_keptBatch; }
    bool isPumpRunning() const { return m_pumpTimer.isPending(); }
    Date now() const { return m_clock(); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Called after every delivery with the pane and the typed prompt; the application sets none.
    std::function<void(const Uuid&, const std::string&)> onDelivery;

    // Once, after the saved layout is restored: drops members whose panes did not come back,
    // keeps one orchestrator per workspace, writes the roster when that changed it, then
    // switches the crew on or off.
    void start();
    // With the crew on: the socket (and tool provisioning, for a model that hosts services); off:
    // no socket.
    void applyEnabledState();
    // A new path takes effect only once the running listener has stopped.
    void startServer(const std::optional<std::string>& path = std::nullopt);
    // The four crew variables of a pane shell, whatever the setting.
    std::map<std::string, std::string> environment(const Uuid& pane);
    bool isEligible(const CrewHost::Workspace& workspace) const;
    void agentLaunched(const Uuid& pane, CLIAgent agent, const std::optional<std::string>& command);
    void agentExited(const Uuid& pane);
    void paneWillClose(const Uuid& pane);
    // Writes every live model's pending roster save and closes its socket.
    static void flushAllForTermination();
    static std::string listed(const std::vector<std::string>& names) { return CrewPrompts::listed(names); }

    // --- Launch planning and worktree preparation ---
    // A pane's step before its shell starts; none when the pane starts where it was opened.
    using Prelaunch = std::function<QCoro::Task<TerminalPrelaunchOutcome>()>;
    static constexpr std::chrono::seconds launchHold{45};
    static constexpr std::chrono::milliseconds preparingToastDelay{600};
    // Seats the new agent at once (role, callsign, own worktree or not) and gives its step.
    Prelaunch planLaunch(const Uuid& pane, CLIAgent agent, const Uuid& workspace, bool isEligible,
                         const std::optional<std::string>& sourceDirectory, const CrewLaunchOptions& options);
    // Returns once the pane's preparation ended, the pane closed or the time-out passed.
    QCoro::Task<void> waitForPreparation(Uuid pane, std::chrono::milliseconds timeout);
    bool isPreparingWorktree(const Uuid& pane) const;
    std::optional<std::string> launchCommand(const Uuid& pane) const;
    // Names whose worktrees are being made, per workspace.
    const std::map<Uuid, std::vector<std::string>>& preparingNames() const { return m_preparingNames; }
    // How long a planned seat is held for its agent; tests shorten it.
    void setLaunchHold(std::chrono::milliseconds hold) { m_launchHold = hold; }

    // --- Request handling ---
    // Who sent a request: the pane whose shell made it, its workspace and the member seated there.
    struct Caller {
        Uuid paneID;
        Uuid workspaceID;
        std::optional<CrewMember> member; // none when only a shell runs in the pane
        bool operator==(const Caller&) const = default;
    };
    // A failed check's finished answer.
    struct Refusal {
        crew::CrewResponse response;
    };
    static constexpr std::chrono::seconds spawnWait{40};

    // One socket request's answer.
    QCoro::Task<crew::CrewResponse> handle(crew::CrewRequest request, Peer peer);
    // The pane's shell found among the process's ancestors wins; only without one do the hint and
    // the token (both checked) name the pane.
    std::optional<Caller> resolveCaller(std::optional<std::int32_t> processID, const std::optional<std::string>& paneHint,
                                        const std::optional<std::string>& token) const;
    crew::CrewResponse hello(const std::optional<Caller>& caller) const;
    QCoro::Task<crew::CrewResponse> perform(crew::CrewOp op, crew::CrewArgs args, Caller caller);
    crew::CrewResponse whoami(const Caller& caller) const;
    crew::CrewResponse list(const Caller& caller) const;
    crew::CrewResponse read(const crew::CrewArgs& args, const Caller& caller) const;
    QCoro::Task<crew::CrewResponse> spawn(crew::CrewArgs args, Caller caller);
    crew::CrewResponse interrupt(const crew::CrewArgs& args, const Caller& caller);
    crew::CrewResponse dismiss(const crew::CrewArgs& args, const Caller& caller);
    std::variant<CrewMember, Refusal> target(const std::optional<std::string>& name, const Caller& caller,
                                             bool allowSelf) const;
    std::variant<CrewMember, Refusal> requireOrchestrator(const Caller& caller, std::string_view action) const;
    // How long spawn waits for the new worker's preparation; tests shorten it.
    void setSpawnWait(std::chrono::milliseconds wait) { m_spawnWait = wait; }
    // Offers the crew tool to the agent command lines on the machine.
    void provisionTools();

    // --- Roles and roster ---
    std::optional<CrewMember> member(const Uuid& pane) const;
    // Orchestrators first, then by join time; empty while the crew is off.
    std::vector<CrewMember> members(const Uuid& workspace) const;
    std::optional<CrewMember> orchestrator(const Uuid& workspace) const;
    CrewPresence presence(const Uuid& pane) const;
    std::string workspaceTitle(const Uuid& workspace) const;
    std::vector<CrewPrompts::RosterLine> rosterLines(const Uuid& workspace, const std::optional<Uuid>& caller) const;
    std::optional<Uuid> workspaceID(const Uuid& pane) const;
    bool isToken(const std::optional<std::string>& token, const Uuid& pane) const;
    bool canMakeOrchestrator(const Uuid& pane) const;
    void makeOrchestrator(const Uuid& pane);

    // --- Mail: sending and the queue ---
    crew::CrewResponse send(const std::optional<Uuid>& from, const Uuid& workspace, const std::string& to,
                            const std::string& body);
    std::vector<CrewMail> waitingMail(const Uuid& pane) const;
    // Everything waiting (held included), oldest first; counts as a delivery for the turn end.
    std::vector<CrewMail> collectMail(const Uuid& pane);
    void setMail(std::vector<CrewMail> messages, const Uuid& pane);
    void dropMail(const Uuid& pane);
    std::optional<CrewMailWait> mailWait(const Uuid& pane) const;
    void handOver(const Uuid& pane, bool evenWhileWriting);
    // Without an id the whole queue goes.
    void discardMail(const Uuid& pane, const std::optional<Uuid>& id);
    void announceHeldMail(const Uuid& pane);
    void revealMail(const Uuid& pane);
    bool takeMailReveal(const Uuid& pane);

    // --- Delivery, notices and turns ---
    void pump();
    void ensurePump();
    bool hasPendingWork() const;
    bool canDeliver(const Uuid& pane) const;
    bool isReadyForInput(const Uuid& pane) const;
    bool isPersonWriting(const Uuid& pane) const;
    bool deliversAutomatically() const;
    void enqueueNotice(const std::string& notice, const Uuid& pane);
    void turnFinished(const Uuid& pane);
    void clearDebts(const Uuid& to);
    // Types Escape into the pane's agent; false, sending nothing, without a detected agent.
    bool interrupt(const Uuid& pane);

signals:
    void membersChanged();
    void mailChanged();
    void mailRevealChanged();
    // State the views read changed without one of the signals above.
    void changed();

private:
    std::set<std::string> takenNames() const;
    void setMembers(std::vector<CrewMember> members);
    void saveSoon();
    void saveNow();
    void writeRoster() const;
    void removeSeat(const Uuid& pane);
    bool isInUse(const CrewWorktree& worktree, const Uuid& besides) const;
    void retire(const CrewWorktree& worktree, const std::string& name);
    QCoro::Task<void> retireLater(CrewWorktree worktree, std::string name);
    QCoro::Task<void> provisionPass(std::set<std::string> offeredBefore);
    void noteKept(const std::string& name);
    void flushKept();
    void stopServer();

    std::string primaryDirectory(const std::string& directory) const;
    std::function<bool(const std::string&)> folderProbe(const std::optional<std::string>& directory) const;
    // Holds the model only through `alive`: the model may go while the worktree is made.
    static QCoro::Task<TerminalPrelaunchOutcome> prepareWorktree(std::weak_ptr<int> alive, CrewModel* model, Uuid pane,
                                                                 std::string baseDirectory);
    void notePreparing(const std::string& name, const Uuid& pane);
    void refreshPreparingToast(const Uuid& workspace);
    void finishPreparing(const Uuid& pane, const std::optional<std::string>& name);
    void releasePreparationWaiters(const Uuid& pane);

    std::string token(const Uuid& pane);
    bool isReserved(const Uuid& pane) const;
    std::vector<CrewHatLogic::Seat> seats(const Uuid& workspace) const;
    void setRole(CrewRole role, const Uuid& pane);
    void normalizeHats();
    void scheduleHatReconcile(const Uuid& workspace);
    void reconcileHat(const Uuid& workspace);

    std::optional<std::pair<std::string, std::string>> brief(const Uuid& pane, const CrewAssignment& assignment) const;
    void schedulePumpTick();
    void attachLink(const Uuid& pane);
    void scheduleAnnouncement(const Uuid& pane);
    void announce(const Uuid& pane);
    void flushJoins();
    // Runs `action` on a later pass; it never runs once the model is gone.
    void later(std::chrono::milliseconds delay, std::function<void()> action);

    std::vector<CrewMember> m_members;
    std::map<Uuid, std::vector<CrewMail>> m_mail;
    std::optional<CrewMailReveal> m_mailReveal;
    std::weak_ptr<CrewHost> m_app;
    CrewStore m_store;
    bool m_hostsServices;
    std::shared_ptr<Scheduler> m_scheduler;
    ScheduledTask m_pendingSave;
    std::unordered_map<Uuid, Runtime> m_runtime;
    std::unordered_map<Uuid, Uuid> m_workspaceOf;
    CrewRateLimiter m_limiter;
    ScheduledTask m_pumpTimer;
    std::unique_ptr<crew::CrewSocketListener> m_listener;
    bool m_isProvisioning = false;
    std::unordered_map<Uuid, std::string> m_paneTokens;
    std::map<Uuid, std::vector<std::string>> m_joinBatches;
    std::vector<std::string> m_keptBatch;
    ScheduledTask m_joinFlush;
    ScheduledTask m_keptFlush;
    int m_mailRevealCount = 0;
    std::string m_socketPath;
    Clock m_clock;
    std::chrono::milliseconds m_spawnWait = spawnWait;
    std::chrono::milliseconds m_launchHold = launchHold;
    std::map<Uuid, std::vector<std::string>> m_preparingNames;
    std::set<Scheduler::Handle> m_laterWork;
    // Lets work that outlives the model (socket requests, worktree disposals) see that it is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kelvra
