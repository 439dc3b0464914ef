// The account gate against a real app lock: its truth table, what its coming and going does to
// the window, the lock's callbacks, and the start-up steps that order lock, account and wizard.
#include "LockAndAccountFixture.h"

#include "Settings/SettingsCategory.h"

namespace kelvra {
namespace {

using test::LockState;
using Kind = AccountPhase::Kind;

AccountPhase phaseOf(Kind kind) {
    return kind == Kind::needsAttention ? AccountPhase::needsAttention("Your session expired.") : AccountPhase::of(kind);
}

struct GateRow {
    std::string name;
    Kind account;
    LockState lock;
    bool blocks;
};

class AccountGateTable : public test::LockAndAccountTest, public testing::WithParamInterface<GateRow> {};

TEST_P(AccountGateTable, BlocksWhileTheAccountWantsTheUserUnlessTheLockSetupWaits) {
    install(phaseOf(GetParam().account), GetParam().lock);
    EXPECT_EQ(model->isAccountGateBlocking(), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    PhasesAndLocks, AccountGateTable,
    testing::Values(GateRow{"SignedInLocked", Kind::signedIn, LockState::locked, false},
                    GateRow{"SignedInSetup", Kind::signedIn, LockState::setup, false},
                    GateRow{"DisabledUnlocked", Kind::disabled, LockState::unlocked, false},
                    GateRow{"DisabledSetup", Kind::disabled, LockState::setup, false},
                    GateRow{"SignedOutUnlocked", Kind::signedOut, LockState::unlocked, true},
                    GateRow{"SignedOutLocked", Kind::signedOut, LockState::locked, true},
                    GateRow{"SignedOutSetup", Kind::signedOut, LockState::setup, true},
                    GateRow{"SignedOutSetupDeferred", Kind::signedOut, LockState::setupDeferred, false},
                    GateRow{"DormantUnlocked", Kind::dormant, LockState::unlocked, true},
                    GateRow{"DormantSetupDeferred", Kind::dormant, LockState::setupDeferred, false},
                    GateRow{"NeedsAttentionUnlocked", Kind::needsAttention, LockState::unlocked, true},
                    GateRow{"NeedsAttentionSetupDeferred", Kind::needsAttention, LockState::setupDeferred, false}),
    [](const auto& row) { return row.param.name; });

using DisabledAccount = test::AppModelTest;

TEST_F(DisabledAccount, TheModelsOwnAccountStaysDisabledAndNeverGates) {
    model->account().activate();
    EXPECT_EQ(model->account().phase(), AccountPhase::of(Kind::disabled));
    EXPECT_FALSE(model->isAccountGateBlocking());
}

// Opens every piece of floating interface the gate and the lock take away.
void openFloatingInterface(AppModel& model) {
    model.setActiveModal(AppModal::ThemeChooser{});
    model.setCommandPaletteOpen(true);
    model.setSettingsCategory(SettingsCategory::appearance);
}

void expectFloatingInterfaceClosed(const AppModel& model) {
    EXPECT_EQ(model.activeModal(), std::nullopt);
    EXPECT_FALSE(model.isCommandPaletteOpen());
    EXPECT_EQ(model.settingsCategory(), std::nullopt);
}

using AccountGateSubscription = test::LockAndAccountTest;

TEST_F(AccountGateSubscription, SigningOutClosesTheSettingsPageAndTheFloatingInterface) {
    install(AccountPhase::of(Kind::signedIn), LockState::unlocked);
    model->subscribeToAccountGate();
    openFloatingInterface(*model);
    account().set(AccountPhase::of(Kind::signedOut));
    expectFloatingInterfaceClosed(*model);
}

TEST_F(AccountGateSubscription, SigningInOpensTheLaunchWizardWhenNothingCoversTheWindow) {
    install(AccountPhase::of(Kind::signedOut), LockState::unlocked);
    model->subscribeToAccountGate();
    account().set(AccountPhase::of(Kind::signedIn));
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::PresetWizard{}));
}

TEST_F(AccountGateSubscription, TheGateOpeningLeavesAnOpenSheet) {
    install(AccountPhase::of(Kind::signedOut), LockState::unlocked);
    model->subscribeToAccountGate();
    model->setActiveModal(AppModal::ThemeChooser{});
    account().set(AccountPhase::of(Kind::signedIn));
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::ThemeChooser{}));
}

TEST_F(AccountGateSubscription, TheValueAtSubscriptionAndRepeatsOfAValueDoNothing) {
    install(AccountPhase::of(Kind::dormant), LockState::unlocked);
    model->subscribeToAccountGate();
    // Opened while the gate is already up: no later phase that keeps the gate up may close it.
    openFloatingInterface(*model);
    account().set(AccountPhase::of(Kind::signedOut));
    account().set(AccountPhase::needsAttention("Verify your e-mail."));
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::ThemeChooser{}));
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::appearance);
}

TEST_F(AccountGateSubscription, TheLockSetupTakingOverFromTheWizardBringsTheGateUp) {
    install(AccountPhase::of(Kind::signedOut), LockState::setupDeferred);
    model->subscribeToAccountGate();
    openFloatingInterface(*model);
    lock().setSetupDeferred(false);
    expectFloatingInterfaceClosed(*model);
}

using AppLockCallbacks = test::LockAndAccountTest;

TEST_F(AppLockCallbacks, LockingClosesTheSettingsPageAndTheFloatingInterface) {
    install(AccountPhase::of(Kind::disabled), LockState::unlocked);
    model->installAppLockCallbacks();
    openFloatingInterface(*model);
    lock().lock();
    expectFloatingInterfaceClosed(*model);
}

TEST_F(AppLockCallbacks, UnlockingActivatesTheAccountAndThenOpensTheLaunchWizard) {
    install(AccountPhase::of(Kind::disabled), LockState::locked);
    model->installAppLockCallbacks();
    ASSERT_EQ(lock().unlock(test::LockAndAccountTest::password), std::nullopt);
    EXPECT_EQ(account().activations, 1);
    EXPECT_EQ(account().modalAtActivation, "none");
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::PresetWizard{}));
}

TEST_F(AppLockCallbacks, UnlockingWithAWorkspaceOpenOpensNoWizard) {
    install(AccountPhase::of(Kind::disabled), LockState::locked);
    model->installAppLockCallbacks();
    model->addWorkspace(test::workspaceWithPanes({1}));
    ASSERT_EQ(lock().unlock(test::LockAndAccountTest::password), std::nullopt);
    EXPECT_EQ(account().activations, 1);
    EXPECT_EQ(model->activeModal(), std::nullopt);
}

TEST_F(AppLockCallbacks, SettingUpThePasswordEndsTheDeferral) {
    install(AccountPhase::of(Kind::disabled), LockState::setupDeferred);
    model->installAppLockCallbacks();
    ASSERT_EQ(lock().completeSetup(test::LockAndAccountTest::password, test::LockAndAccountTest::password),
              std::nullopt);
    EXPECT_FALSE(lock().setupDeferred());
    EXPECT_EQ(account().activations, 1);
}

struct DeferralRow {
    std::string name;
    bool freshInstall;
    bool onboardingShown;
    LockState lock;
    bool deferred; // afterwards
};

class FreshInstallDeferral : public test::LockAndAccountTest, public testing::WithParamInterface<DeferralRow> {};

TEST_P(FreshInstallDeferral, OnlyAFirstLaunchBeforeOnboardingDefersTheLockSetup) {
    install(AccountPhase::of(Kind::signedOut), GetParam().lock);
    AppSettings settings = model->settings();
    settings.setupOnboardingShown = GetParam().onboardingShown;
    model->setSettings(settings);
    model->setLaunchWasFreshInstall(GetParam().freshInstall);
    model->deferAppLockSetupIfFreshInstall();
    EXPECT_EQ(lock().setupDeferred(), GetParam().deferred);
    // Deferred, the first launch shows neither the lock's set-up nor the gate.
    EXPECT_EQ(model->isAccountGateBlocking(), !GetParam().deferred);
    EXPECT_EQ(lock().isBlocking(), !GetParam().deferred);
}

INSTANTIATE_TEST_SUITE_P(
    Launches, FreshInstallDeferral,
    testing::Values(DeferralRow{"FreshBeforeOnboarding", true, false, LockState::setup, true},
                    DeferralRow{"FreshAfterOnboarding", true, true, LockState::setup, false},
                    DeferralRow{"NotFresh", false, false, LockState::setup, false},
                    DeferralRow{"FreshWithAPassword", true, false, LockState::locked, false}),
    [](const auto& row) { return row.param.name; });

struct ActivationRow {
    std::string name;
    LockState lock;
    int activations;
};

class AccountActivation : public test::LockAndAccountTest, public testing::WithParamInterface<ActivationRow> {};

TEST_P(AccountActivation, StartsAtOnceOnlyWhenTheLockLetsTheUserIn) {
    install(AccountPhase::of(Kind::dormant), GetParam().lock);
    model->activateAccountUnlessLocked();
    EXPECT_EQ(account().activations, GetParam().activations);
}

INSTANTIATE_TEST_SUITE_P(Locks, AccountActivation,
                         testing::Values(ActivationRow{"Locked", LockState::locked, 0},
                                         ActivationRow{"Setup", LockState::setup, 0},
                                         ActivationRow{"SetupDeferred", LockState::setupDeferred, 1},
                                         ActivationRow{"Unlocked", LockState::unlocked, 1}),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
