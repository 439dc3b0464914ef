#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "AppLock/AppLockBiometrics.h"
#include "AppLock/AppLockCredential.h"
#include "AppLock/AppLockStore.h"

namespace kelvra {

class AppLockActivityMonitor;

// The one app lock of the process: whether the main window is hidden behind the lock screen. It
// asks for a first password when none exists, locks on demand and after a time of inactivity
// (never while an agent works), unlocks with the password (with a cooldown after repeated
// failures) and changes the password. Only the window is covered: sessions, agents and timers
// keep running. Created by the application model at start-up; lives on the main thread. Every
// operation whose failure the user must read returns the message, or none on success.
class AppLockController final : public QObject {
    Q_OBJECT
public:
    enum class Phase { setup, locked, unlocked };
    using Clock = std::function<Date()>;

    static constexpr std::chrono::seconds idleCheckInterval{15};
    static constexpr std::chrono::seconds cooldown{30};
    static constexpr int attemptsBeforeCooldown = 5;

    // Loads the credential; with `monitorsUserActivity`, watches the application's input and
    // checks for inactivity every 15 seconds. `now` is the clock of every time decision.
    AppLockController(AppLockStore store, bool monitorsUserActivity, Clock now = systemClock(),
                      QObject* parent = nullptr);
    ~AppLockController() override;

    static Clock systemClock();
    // The inactivity time-out for a setting in minutes: 5, 10, 20, 30 or 60, anything else 5.
    static std::chrono::seconds timeoutFor(std::int64_t minutes);

    Phase phase() const { return m_phase; }
    // True while locked, and while no password exists yet unless its set-up is deferred.
    bool isBlocking() const { return m_phase == Phase::locked || (m_phase == Phase::setup && !m_setupDeferred); }
    // The password set-up waits for the first-run wizard; not stored, and cleared on every unlock.
    bool setupDeferred() const { return m_setupDeferred; }
    void setSetupDeferred(bool deferred);
    int failedAttempts() const { return m_failedAttempts; }
    const std::optional<Date>& cooldownUntil() const { return m_cooldownUntil; }
    std::int64_t lockGeneration() const { return m_lockGeneration; }
    // Where a password file that existed but could not be used was moved at start-up; the
    // setup card says so, so that the owner notices the lock was reset.
    const std::optional<std::filesystem::path>& setAsidePasswordFile() const { return m_setAsideFile; }
    const std::filesystem::path& passwordFile() const { return m_store.file(); }

    void setBiometricsEnabledProvider(std::function<bool()> provider) { m_biometricsEnabled = std::move(provider); }
    void setTimeoutMinutesProvider(std::function<std::int64_t()> provider) { m_timeoutMinutes = std::move(provider); }
    void setAgentsWorkingProvider(std::function<bool()> provider) { m_agentsWorking = std::move(provider); }
    void setOnLock(std::function<void()> callback) { m_onLock = std::move(callback); }
    void setOnUnlock(std::function<void()> callback) { m_onUnlock = std::move(callback); }
    void setBiometrics(std::shared_ptr<AppLockBiometrics> biometrics) { m_biometrics = std::move(biometrics); }

    // Locks now when unlocked with a password set; otherwise does nothing.
    void lock();
    // The inactivity check the timer runs.
    void lockIfIdle();
    std::optional<QString> unlock(const QString& password);
    std::optional<QString> completeSetup(const QString& password, const QString& confirmation);
    std::optional<QString> changePassword(const QString& current, const QString& newPassword, const QString& confirmation);
    // Offers the password-free unlock when it is enabled, available and not already open.
    void requestBiometricUnlock();
    // Whether the password-free unlock may be offered now.
    bool biometricUnlockOffered() const;

signals:
    void phaseChanged();
    void setupDeferredChanged();
    void failedAttemptsChanged();
    void cooldownUntilChanged();
    // Every effective lock; the lock screen starts afresh on it.
    void lockGenerationChanged();
    // At every effective lock, before the phase changes: no widget of any window may keep the
    // keyboard focus. The views carry this out (the controller knows no widgets).
    void focusReleaseRequested();

private:
    void becomeUnlocked();
    void setPhase(Phase phase);
    void resetAttempts();
    std::optional<QString> savePassword(const QString& password);
    QString saveFailureMessage() const;

    AppLockStore m_store;
    Clock m_now;
    std::optional<AppLockCredential> m_credential;
    std::optional<std::filesystem::path> m_setAsideFile;
    Phase m_phase = Phase::setup;
    bool m_setupDeferred = false;
    int m_failedAttempts = 0;
    std::optional<Date> m_cooldownUntil;
    std::int64_t m_lockGeneration = 0;
    Date m_lastActivity;
    std::function<bool()> m_biometricsEnabled = [] { return true; };
    std::function<std::int64_t()> m_timeoutMinutes = [] { return std::int64_t(5); };
    std::function<bool()> m_agentsWorking = [] { return false; };
    std::function<void()> m_onLock;
    std::function<void()> m_onUnlock;
    std::shared_ptr<AppLockBiometrics> m_biometrics = std::make_shared<UnavailableBiometrics>();
    bool m_biometricUnlockInFlight = false;
    QTimer m_idleTimer;
    std::unique_ptr<AppLockActivityMonitor> m_activityMonitor;
};

} // namespace kelvra
