#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Account/ClerkIdentityProvider.h"
#include "Account/KelvraAccountController.h"
#include "Account/KelvraAccountError.h"

namespace kelvra::test {

// The account service's client, in process: the test sets its state, chooses how a switch ends
// and may hold a switch in flight until it releases it.
class FakeIdentityProvider final : public ClerkIdentityProvider {
    Q_OBJECT

public:
    const KelvraAccountSnapshot& snapshot() const override { return state; }
    const KelvraSignInOptions& signInOptions() const override { return options; }

    QCoro::Task<> setActiveOrganization(std::optional<QString> organizationID) override {
        switches.push_back(organizationID);
        if (holdSwitches)
            co_await qCoro(this, &FakeIdentityProvider::released);
        if (failWith)
            throw *failWith;
        if (failUnexpectedly)
            throw std::runtime_error("connection reset");
        state.activeOrganizationID = organizationID;
        emit stateChanged();
    }

    QCoro::Task<> signOut() override {
        ++signOuts;
        if (holdSwitches)
            co_await qCoro(this, &FakeIdentityProvider::released);
        state = KelvraAccountSnapshot::signedOut();
        emit stateChanged();
    }

    // Lets every held call go on.
    void release() { emit released(); }

    KelvraAccountSnapshot state;
    KelvraSignInOptions options;
    std::optional<KelvraAccountError> failWith;
    bool failUnexpectedly = false;
    bool holdSwitches = false;
    std::vector<std::optional<QString>> switches;
    int signOuts = 0;

signals:
    void released();
};

// A controller over a provider that adopts the provider's state when activated.
class ProviderAccountController final : public KelvraAccountController {
    Q_OBJECT

public:
    explicit ProviderAccountController(std::shared_ptr<FakeIdentityProvider> provider)
        : KelvraAccountController(Phase::of(Phase::Kind::dormant)), fake(provider.get()) {
        setProvider(std::move(provider));
    }
    void activate() override { adopt(); }

    FakeIdentityProvider* fake;
};

// A signed-in snapshot of Anna Berg with two organisations, personal account active.
KelvraAccountSnapshot annaWithTwoOrganizations();

} // namespace kelvra::test
