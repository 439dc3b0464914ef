#include "ReleaseUpdater/ReleaseUpdater.h"

#include <QPointer>
#include <QtDebug>

#include "Bundle/ApplicationBundle.h"
#include "Releases/ReleaseNotesCatalog.h"

namespace kelvra {

ReleaseUpdater::ReleaseUpdater(Configuration configuration, const ApplicationBundle& bundle, FeedCheck feedCheck,
                               std::shared_ptr<Scheduler> scheduler, Clock now, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_feedCheck(std::move(feedCheck)),
      m_scheduler(std::move(scheduler)), m_now(std::move(now)),
      m_currentVersionText(ReleaseNotesCatalog::runningVersion(bundle)) {
    if (m_currentVersionText)
        m_currentVersion = ReleaseVersion::parse(m_currentVersionText->toStdString());
    m_isEnabled = m_feedCheck && m_currentVersion;
}

ReleaseUpdater::~ReleaseUpdater() {
    if (m_firstCheck)
        m_scheduler->cancel(m_firstCheck);
    if (m_repeatingCheck)
        m_scheduler->cancel(m_repeatingCheck);
}

ReleaseUpdater::Clock ReleaseUpdater::defaultClock() {
    return [] { return std::chrono::system_clock::now(); };
}

void ReleaseUpdater::start() {
    if (!m_isEnabled || m_started)
        return;
    m_started = true;
    m_firstCheck = m_scheduler->schedule(m_configuration.launchDelay, [this] {
        m_firstCheck = 0;
        checkInBackground();
    });
    scheduleRepeatingCheck();
}

void ReleaseUpdater::scheduleRepeatingCheck() {
    m_repeatingCheck = m_scheduler->schedule(m_configuration.checkInterval, [this] {
        m_repeatingCheck = 0;
        checkInBackground();
        scheduleRepeatingCheck();
    });
}

void ReleaseUpdater::checkInBackground() {
    if (!m_isEnabled || m_phase.isBusy() || m_phase.kind == Phase::Kind::staged)
        return;
    QCoro::connect(runCheck(), this, [](const CheckOutcome&) {});
}

QCoro::Task<ReleaseUpdater::CheckOutcome> ReleaseUpdater::checkNow() {
    if (!m_isEnabled)
        co_return CheckOutcome::Disabled{disabledReason};
    if (m_phase.isBusy())
        co_return CheckOutcome::AlreadyBusy{};
    if (m_phase.kind == Phase::Kind::staged)
        co_return CheckOutcome::Staged{*m_phase.release};
    co_return co_await runCheck();
}

QCoro::Task<ReleaseUpdater::CheckOutcome> ReleaseUpdater::runCheck() {
    const QPointer<ReleaseUpdater> self(this);
    const Phase before = m_phase;
    setPhase({Phase::Kind::checking, {}, {}, {}});
    const FeedCheck check = m_feedCheck; // outlives the updater while the feed answers
    const CheckOutcome outcome = co_await check();
    if (!self)
        co_return outcome;
    if (const auto* failure = outcome.as<CheckOutcome::CheckFailed>())
        qWarning().noquote() << QStringLiteral("ReleaseUpdater: check failed — %1").arg(QString::fromStdString(failure->message));
    m_lastChecked = m_now();
    emit lastCheckedChanged();
    setPhase(phaseAfter(outcome, before));
    if (const auto* staged = outcome.as<CheckOutcome::Staged>(); staged && m_onStaged)
        m_onStaged(staged->release);
    co_return outcome;
}

ReleaseUpdater::Phase ReleaseUpdater::phaseAfter(const CheckOutcome& outcome, const Phase& before) {
    struct After {
        const Phase& before;
        Phase operator()(const CheckOutcome::Disabled&) const { return {}; }
        Phase operator()(const CheckOutcome::UpToDate&) const { return {Phase::Kind::upToDate, {}, {}, {}}; }
        Phase operator()(const CheckOutcome::Downloading& o) const { return {Phase::Kind::downloading, o.release, {}, {}}; }
        Phase operator()(const CheckOutcome::Staged& o) const { return {Phase::Kind::staged, o.release, {}, {}}; }
        Phase operator()(const CheckOutcome::Available& o) const { return {Phase::Kind::available, o.release, o.reason, {}}; }
        Phase operator()(const CheckOutcome::Failed& o) const { return {Phase::Kind::failed, o.release, o.reason, {}}; }
        // A release on show stays on show when the feed cannot be reached.
        Phase operator()(const CheckOutcome::CheckFailed&) const { return before.release ? before : Phase{}; }
        Phase operator()(const CheckOutcome::AlreadyBusy&) const { return before; }
    };
    return std::visit(After{before}, outcome.value());
}

void ReleaseUpdater::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

} // namespace kelvra

#include "moc_ReleaseUpdater.cpp"
