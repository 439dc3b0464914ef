#include "AppLock/AppLockController.h"

#include <QPointer>
#include <cmath>

#include "AppLock/AppLockActivityMonitor.h"
#include "AppLock/AppLockPasswordHasher.h"
#include "AppLock/AppLockPolicy.h"

namespace kelvra {

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

AppLockController::AppLockController(AppLockStore store, bool monitorsUserActivity, Clock now, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_now(std::move(now)) {
    auto loaded = m_store.load(m_now());
    m_credential = std::move(loaded.value);
    m_setAsideFile = std::move(loaded.setAsidePath);
    m_phase = m_credential ? Phase::locked : Phase::setup;
    m_lastActivity = m_now();
    if (!monitorsUserActivity)
        return;
    m_activityMonitor = std::make_unique<AppLockActivityMonitor>([this] { m_lastActivity = m_now(); });
    m_idleTimer.setInterval(idleCheckInterval);
    connect(&m_idleTimer, &QTimer::timeout, this, &AppLockController::lockIfIdle);
    m_idleTimer.start();
}

AppLockController::~AppLockController() = default;

AppLockController::Clock AppLockController::systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::chrono::seconds AppLockController::timeoutFor(std::int64_t minutes) {
    switch (minutes) {
    case 10:
    case 20:
    case 30:
    case 60:
        return std::chrono::minutes(minutes);
    default:
        return std::chrono::minutes(5);
    }
}

void AppLockController::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void AppLockController::setSetupDeferred(bool deferred) {
    if (m_setupDeferred == deferred)
        return;
    m_setupDeferred = deferred;
    emit setupDeferredChanged();
}

void AppLockController::resetAttempts() {
    if (m_failedAttempts != 0) {
        m_failedAttempts = 0;
        emit failedAttemptsChanged();
    }
    if (m_cooldownUntil) {
        m_cooldownUntil.reset();
        emit cooldownUntilChanged();
    }
}

void AppLockController::lock() {
    if (m_phase != Phase::unlocked || !m_credential)
        return;
    // First, so that the lock screen, which comes up with the phase, keeps the focus it takes.
    emit focusReleaseRequested();
    setPhase(Phase::locked);
    resetAttempts();
    ++m_lockGeneration;
    emit lockGenerationChanged();
    if (m_onLock)
        m_onLock();
}

void AppLockController::lockIfIdle() {
    if (m_phase != Phase::unlocked)
        return;
    if (m_agentsWorking()) {
        // A working agent counts as activity: the whole time-out runs again once it stops.
        m_lastActivity = m_now();
        return;
    }
    if (m_now() - m_lastActivity >= timeoutFor(m_timeoutMinutes()))
        lock();
}

void AppLockController::becomeUnlocked() {
    setSetupDeferred(false);
    setPhase(Phase::unlocked);
    resetAttempts();
    m_lastActivity = m_now();
    if (m_onUnlock)
        m_onUnlock();
}

std::optional<QString> AppLockController::unlock(const QString& password) {
    if (m_phase != Phase::locked || !m_credential)
        return std::nullopt;
    const Date now = m_now();
    if (m_cooldownUntil && now < *m_cooldownUntil) {
        const double remaining = std::chrono::duration<double>(*m_cooldownUntil - now).count();
        return QStringLiteral("Too many attempts — try again in %1s.").arg(std::int64_t(std::ceil(remaining)));
    }
    if (AppLockPasswordHasher::verifies(*m_credential, utf8(password))) {
        becomeUnlocked();
        return std::nullopt;
    }
    ++m_failedAttempts;
    emit failedAttemptsChanged();
    if (m_failedAttempts % attemptsBeforeCooldown != 0)
        return QStringLiteral("Wrong password.");
    m_cooldownUntil = now + cooldown;
    emit cooldownUntilChanged();
    return QStringLiteral("Too many attempts — wait %1s.").arg(cooldown.count());
}

QString AppLockController::saveFailureMessage() const {
    return QStringLiteral("Couldn't save the password file — check %1.").arg(QString::fromStdString(m_store.file().string()));
}

std::optional<QString> AppLockController::savePassword(const QString& password) {
    auto credential = m_store.setPassword(utf8(password), m_now());
    if (!credential)
        return saveFailureMessage();
    m_credential = std::move(credential);
    return std::nullopt;
}

std::optional<QString> AppLockController::completeSetup(const QString& password, const QString& confirmation) {
    if (m_phase != Phase::setup)
        return std::nullopt;
    if (auto refusal = AppLockPolicy::validatePassword(utf8(password)))
        return QString::fromStdString(*refusal);
    if (password != confirmation)
        return QStringLiteral("Passwords don't match.");
    if (auto failure = savePassword(password))
        return failure;
    becomeUnlocked();
    return std::nullopt;
}

std::optional<QString> AppLockController::changePassword(const QString& current, const QString& newPassword,
                                                         const QString& confirmation) {
    if (!m_credential)
        return QStringLiteral("No password is set yet.");
    if (!AppLockPasswordHasher::verifies(*m_credential, utf8(current)))
        return QStringLiteral("Current password is incorrect.");
    if (auto refusal = AppLockPolicy::validatePassword(utf8(newPassword)))
        return QString::fromStdString(*refusal);
    if (newPassword != confirmation)
        return QStringLiteral("New passwords don't match.");
    return savePassword(newPassword);
}

bool AppLockController::biometricUnlockOffered() const {
    return m_biometricsEnabled() && m_biometrics->canEvaluate();
}

void AppLockController::requestBiometricUnlock() {
    if (m_phase != Phase::locked || !biometricUnlockOffered() || m_biometricUnlockInFlight)
        return;
    m_biometricUnlockInFlight = true;
    m_biometrics->evaluate(QStringLiteral("unlock Kelvra"), QStringLiteral("Use Password"),
                           [self = QPointer<AppLockController>(this)](bool succeeded) {
                               if (!self)
                                   return;
                               self->m_biometricUnlockInFlight = false;
                               if (succeeded && self->m_phase == Phase::locked)
                                   self->becomeUnlocked();
                           });
}

} // namespace kelvra

#include "moc_AppLockController.cpp"
