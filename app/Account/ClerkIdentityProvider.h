#pragma once

#include <QObject>
#include <QCoro/QCoroTask>

#include <optional>

#include "Account/KelvraAccountSnapshot.h"

namespace kelvra {

// The client of the hosted user-account service as the account controller uses it: the current
// snapshot and sign-in options, switching the session's organisation and signing out. The
// controller owns it; main thread only. Operations throw KelvraAccountError for failures with a
// sentence of their own; anything else thrown is an unexpected failure.
class ClerkIdentityProvider : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ClerkIdentityProvider() override = default;

    virtual const KelvraAccountSnapshot& snapshot() const = 0;
    virtual const KelvraSignInOptions& signInOptions() const = 0;

    // Makes the organisation the session's active one; none means the personal account.
    virtual QCoro::Task<> setActiveOrganization(std::optional<QString> organizationID) = 0;
    // Signs the session out of the service and clears any pending sign-in code. Reports no failure.
    virtual QCoro::Task<> signOut() = 0;

signals:
    // snapshot() or signInOptions() may have changed.
    void stateChanged();
};

} // namespace kelvra
