#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "ReleaseUpdater/PendingRelease.h"
#include "ReleaseUpdater/ReleaseCheckOutcome.h"
#include "ReleaseUpdater/ReleaseUpdaterConfiguration.h"
#include "ReleaseUpdater/ReleaseUpdaterPhase.h"
#include "Releases/ReleaseVersion.h"
#include "Scheduler/Scheduler.h"
#include "core/IsoDate.h"

namespace kelvra {

class ApplicationBundle;

// Keeps an installed copy of the application up to date from the product's releases: checks
// once after start and then at every interval, and answers the check-for-updates command. The
// one updater of the process, owned by the application model; main thread only.
//
// It is enabled only with a feed check, which asks the release feed and carries out whatever a
// newer release needs (its download is installed only once its detached signature verifies
// against the pinned key). No such check exists yet, so every copy answers Disabled and never
// schedules anything.
class ReleaseUpdater final : public QObject {
    Q_OBJECT

public:
    using Configuration = ReleaseUpdaterConfiguration;
    using CheckOutcome = ReleaseCheckOutcome;
    using Phase = ReleaseUpdaterPhase;
    // Asks the feed for its latest release and acts on it; runs on the main thread.
    using FeedCheck = std::function<QCoro::Task<CheckOutcome>()>;
    using Clock = std::function<Date()>;

    static constexpr const char* disabledReason = "Updates apply to installed builds — run scripts/install_apps";

    // Reads the running version from the bundle (none outside an installed build). Starts no
    // timer and asks nothing.
    ReleaseUpdater(Configuration configuration, const ApplicationBundle& bundle, FeedCheck feedCheck = {},
                   std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(), Clock now = defaultClock(),
                   QObject* parent = nullptr);
    ~ReleaseUpdater() override;

    static Clock defaultClock();

    const Phase& phase() const { return m_phase; }
    // When the last check ended, successfully or not.
    const std::optional<Date>& lastChecked() const { return m_lastChecked; }
    const std::optional<QString>& currentVersionText() const { return m_currentVersionText; }
    const std::optional<ReleaseVersion>& currentVersion() const { return m_currentVersion; }
    const Configuration& configuration() const { return m_configuration; }
    // Fixed at creation: a feed check exists and the running version is known.
    bool isEnabled() const { return m_isEnabled; }

    // Called once a newer release is installed on disk, so that a restart starts it.
    void setOnStaged(std::function<void(const PendingRelease&)> onStaged) { m_onStaged = std::move(onStaged); }

    // Schedules the first check after launchDelay and then one every checkInterval; once only,
    // and never while disabled.
    void start();
    // A check asked for by the user: Disabled, AlreadyBusy while a check, download or install
    // runs, Staged with the release installed earlier, otherwise the feed's answer.
    QCoro::Task<CheckOutcome> checkNow();

signals:
    void phaseChanged();
    void lastCheckedChanged();

private:
    void checkInBackground();
    void scheduleRepeatingCheck();
    QCoro::Task<CheckOutcome> runCheck();
    void setPhase(Phase phase);
    // The phase a check's answer leaves; `before` is what was shown when the check started.
    static Phase phaseAfter(const CheckOutcome& outcome, const Phase& before);

    Configuration m_configuration;
    FeedCheck m_feedCheck;
    std::shared_ptr<Scheduler> m_scheduler;
    Clock m_now;
    Phase m_phase;
    std::optional<Date> m_lastChecked;
    std::optional<QString> m_currentVersionText;
    std::optional<ReleaseVersion> m_currentVersion;
    std::function<void(const PendingRelease&)> m_onStaged;
    bool m_isEnabled = false;
    bool m_started = false;
    Scheduler::Handle m_firstCheck = 0;
    Scheduler::Handle m_repeatingCheck = 0;
};

} // namespace kelvra
