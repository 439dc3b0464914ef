#pragma once

#include <QObject>

#include <utility>

#include "Account/AccountPhase.h"

namespace kelvra {

// The user's account with the product's account service, as the application model, the main
// window and the sidebar's account chip use it: a published phase and a one-time activation that
// starts the sign-in machinery. Owned by the application model for the life of the process;
// main thread only. Subclasses are the controller of a configured cloud environment and
// DisabledAccountController where none exists.
class KelvraAccountController : public QObject {
    Q_OBJECT

public:
    using Phase = AccountPhase;

    explicit KelvraAccountController(Phase phase, QObject* parent = nullptr) : QObject(parent), m_phase(std::move(phase)) {}
    ~KelvraAccountController() override = default;

    const Phase& phase() const { return m_phase; }
    // Starts the controller: its identity provider and backend client, then the current session.
    virtual void activate() = 0;

signals:
    // phase changed; not emitted for a write of the same phase.
    void phaseChanged();

protected:
    void setPhase(Phase phase);

private:
    Phase m_phase;
};

} // namespace kelvra
