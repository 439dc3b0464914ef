#pragma once

#include <QObject>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

#include "Account/AccountPhase.h"
#include "Account/ClerkIdentityProvider.h"
#include "Account/KelvraAccountSnapshot.h"

namespace kelvra {

// The user's account with the product's account service, as the application model, the main
// window and the sidebar's account chip use it: a published phase and snapshot, a one-time
// activation that starts the sign-in machinery, switching the organisation and signing out.
// Owned by the application model for the life of the process; main thread only. Subclasses are
// the controller of a configured cloud environment and DisabledAccountController where none
// exists.
class KelvraAccountController : public QObject {
    Q_OBJECT

public:
    using Phase = AccountPhase;

    explicit KelvraAccountController(Phase phase, QObject* parent = nullptr) : QObject(parent), m_phase(std::move(phase)) {}
    ~KelvraAccountController() override = default;

    const Phase& phase() const { return m_phase; }
    const KelvraAccountSnapshot& snapshot() const { return m_snapshot; }
    const KelvraSignInOptions& signInOptions() const { return m_signInOptions; }
    // The identity provider; none without a cloud environment.
    ClerkIdentityProvider* provider() const { return m_provider.get(); }

    // Starts the controller: its identity provider and backend client, then the current session.
    virtual void activate() = 0;

    // Makes the organisation (none: the personal account) the active one. Nothing on success, else
    // the sentence to show the user.
    QCoro::Task<std::optional<QString>> switchOrganization(std::optional<QString> to);
    // Signs out through the provider and takes over its state; without a provider nothing happens.
    QCoro::Task<> signOut();

signals:
    // phase changed; not emitted for a write of the same phase.
    void phaseChanged();
    // snapshot changed (compared field by field).
    void snapshotChanged();
    void signInOptionsChanged();

protected:
    void setPhase(Phase phase);
    void setProvider(std::shared_ptr<ClerkIdentityProvider> provider) { m_provider = std::move(provider); }
    // Takes over the provider's snapshot and sign-in options where they differ, and the phase its
    // status maps to. Without a provider nothing happens.
    void adopt();
    // Brings the link to the product's own backend in line with the adopted state.
    virtual void resyncCloudLink() {}

private:
    Phase m_phase;
    KelvraAccountSnapshot m_snapshot = KelvraAccountSnapshot::signedOut();
    KelvraSignInOptions m_signInOptions = KelvraSignInOptions::unloaded();
    std::shared_ptr<ClerkIdentityProvider> m_provider;
};

} // namespace kelvra
