// Switching the organisation and signing out through the controller, against the in-process
// provider.
#include "Account/DisabledAccountController.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "FakeIdentityProvider.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::FakeIdentityProvider;
using test::ProviderAccountController;
using Phase = AccountPhase;

class AccountController : public testing::Test {
public:
    AccountController() {
        provider->state = test::annaWithTwoOrganizations();
        controller.activate();
    }

    std::optional<QString> switchTo(std::optional<QString> id) {
        return QCoro::waitFor(controller.switchOrganization(std::move(id)));
    }

    std::shared_ptr<FakeIdentityProvider> provider = std::make_shared<FakeIdentityProvider>();
    ProviderAccountController controller{provider};
};

TEST_F(AccountController, ActivationAdoptsTheProvidersState) {
    EXPECT_EQ(controller.phase(), Phase::of(Phase::Kind::signedIn));
    EXPECT_EQ(controller.snapshot(), provider->state);
}

TEST_F(AccountController, SuccessfulSwitchPublishesTheNewActiveOrganization) {
    int snapshots = 0;
    QObject::connect(&controller, &KelvraAccountController::snapshotChanged, [&] { ++snapshots; });
    EXPECT_EQ(switchTo("org_b"), std::nullopt);
    EXPECT_EQ(provider->switches, (std::vector<std::optional<QString>>{"org_b"}));
    EXPECT_EQ(controller.snapshot().activeOrganizationID, "org_b");
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(switchTo(std::nullopt), std::nullopt);
    EXPECT_FALSE(controller.snapshot().activeOrganizationID);
}

struct FailureRow {
    std::string name;
    std::optional<KelvraAccountError> error;
    std::optional<QString> message;
};

class SwitchFailure : public AccountController, public testing::WithParamInterface<FailureRow> {};

TEST_P(SwitchFailure, ReturnsTheSentenceAndKeepsTheSnapshot) {
    if (GetParam().error)
        provider->failWith = GetParam().error;
    else
        provider->failUnexpectedly = true;
    EXPECT_EQ(switchTo("org_a"), GetParam().message);
    EXPECT_FALSE(controller.snapshot().activeOrganizationID);
}

INSTANTIATE_TEST_SUITE_P(
    KelvraAccountController, SwitchFailure,
    testing::Values(FailureRow{"AccountErrorMessage", KelvraAccountError::withMessage("Organization not found."),
                               "Organization not found."},
                    FailureRow{"Offline", KelvraAccountError::of(KelvraAccountError::Kind::offline),
                               "Kelvra can't reach the sign-in service. Check your connection and try again."},
                    FailureRow{"CancelledSaysNothing", KelvraAccountError::of(KelvraAccountError::Kind::cancelled),
                               std::nullopt},
                    FailureRow{"AnyOtherFailure", std::nullopt, "Couldn't switch organization. Try again."}),
    [](const auto& row) { return row.param.name; });

TEST_F(AccountController, SignOutAdoptsTheSignedOutState) {
    QCoro::waitFor(controller.signOut());
    EXPECT_EQ(provider->signOuts, 1);
    EXPECT_EQ(controller.phase(), Phase::of(Phase::Kind::signedOut));
    EXPECT_FALSE(controller.snapshot().user);
}

TEST_F(AccountController, NeedsAttentionCarriesTheProvidersSentence) {
    provider->state.status = KelvraAccountStatus::needsAttention("Finish setting up your account.");
    controller.activate();
    EXPECT_EQ(controller.phase(), Phase::needsAttention("Finish setting up your account."));
}

TEST(DisabledAccount, HasNoProviderSoSwitchingSaysTheSessionEndedAndSignOutDoesNothing) {
    DisabledAccountController controller;
    EXPECT_EQ(controller.provider(), nullptr);
    EXPECT_EQ(QCoro::waitFor(controller.switchOrganization("org_a")),
              QString("Your Kelvra session has ended. Sign in again."));
    QCoro::waitFor(controller.signOut());
    EXPECT_EQ(controller.phase(), Phase::of(Phase::Kind::disabled));
}

} // namespace
} // namespace kelvra
