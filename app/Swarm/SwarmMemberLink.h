#pragma once

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Scheduler/ScheduledTask.h"
#include "Swarm/SwarmMemberStatus.h"
#include "Swarm/SwarmPaneSource.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// Binds one participant of a coordinated run (a crew pane, a race contender, a swarm member) to
// one agent terminal pane: holds prompts back until the pane can read them, types them in order,
// and reports the end of each turn and every block through two callbacks. It never owns the pane;
// the owner creates it, sets the callbacks and calls teardown() before dropping it. Main thread.
class SwarmMemberLink final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    static constexpr std::chrono::milliseconds readinessPollPeriod{1000};
    static constexpr std::chrono::milliseconds readinessGrace{8000};
    static constexpr std::chrono::milliseconds quietPeriod{2000};
    static constexpr std::size_t displayCut = 90;
    static constexpr std::size_t outputCapture = 10000;

    // Starts watching the pane's agent status and the readiness poll; the first readiness test
    // runs one period after creation, never at once.
    SwarmMemberLink(Uuid memberID, Uuid paneID, std::weak_ptr<const SwarmPaneSource> app,
                    std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), Clock clock = {});
    ~SwarmMemberLink() override;

    const Uuid& memberID() const { return m_memberID; }
    const Uuid& paneID() const { return m_paneID; }
    const std::optional<Date>& lastDeliveredAt() const { return m_lastDeliveredAt; }
    // The crew counts an agent collecting its mail as a delivery.
    void setLastDeliveredAt(std::optional<Date> at) { m_lastDeliveredAt = at; }
    bool isReady() const { return m_ready; }

    // False, keeping nothing, when the model or the pane's session is gone; otherwise true: typed
    // at once when ready, else kept for the moment the pane becomes ready. Without a display text
    // the text itself, on one line and cut to 90 characters, is what the pane reports.
    bool deliver(const std::string& text, const std::optional<std::string>& display = std::nullopt);

    bool isEventDriven() const;
    // Ready, the tracker not event-driven, and its last output more than 2 s old.
    bool isSettled() const;
    SwarmMemberStatus status() const;
    // The last `lines` of the pane's screen or output, trimmed, at most the last 10,000 characters.
    std::string captureOutput(int lines) const;

    // Whether the session shows a full-screen program (the alternate screen).
    static bool showsFullScreenProgram(TerminalSession& session);

    // Stops the status watch and the readiness poll, forgets what was not typed and drops both
    // callbacks. deliver() still types into a pane that was ready.
    void teardown();

    // Called when the agent's status turns success after work or a block since the last call.
    std::function<void()> onTurnFinished;
    // Called for every blocked status, with the agent's message.
    std::function<void(const std::optional<std::string>&)> onBlocked;

private:
    struct Queued {
        std::string text;
        std::optional<std::string> display;
    };

    std::shared_ptr<const SwarmPaneSource> source() const { return m_app.lock(); }
    bool readinessTest() const;
    void tick();
    void submit(const std::string& text, const std::optional<std::string>& display);
    void statusChanged();
    Date now() const { return m_clock(); }

    Uuid m_memberID;
    Uuid m_paneID;
    std::weak_ptr<const SwarmPaneSource> m_app;
    Clock m_clock;
    QMetaObject::Connection m_statusConnection;
    bool m_sawProgress = false;
    bool m_ready = false;
    std::vector<Queued> m_queued;
    ScheduledTask m_readinessTimer;
    Date m_createdAt;
    std::optional<Date> m_lastDeliveredAt;
};

} // namespace kelvra
