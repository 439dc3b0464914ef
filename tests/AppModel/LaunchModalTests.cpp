// The launch wizard that opens when the window has nothing to show, and the preset wizard opened
// for a workspace group.
#include "LockAndAccountFixture.h"

namespace kelvra {
namespace {

using test::LockState;
using Kind = AccountPhase::Kind;

struct LaunchRow {
    std::string name;
    Kind account;
    LockState lock;
    bool freshInstall;
    bool onboardingShown;
    bool workspace;                  // one workspace is open
    std::optional<AppModal> open;    // the sheet already open
    std::optional<AppModal> after;
};

class LaunchModal : public test::LockAndAccountTest, public testing::WithParamInterface<LaunchRow> {};

TEST_P(LaunchModal, OpensTheRightWizardOnlyWhenNothingCoversTheWindow) {
    const LaunchRow& row = GetParam();
    install(AccountPhase::of(row.account), row.lock);
    AppSettings settings = model->settings();
    settings.setupOnboardingShown = row.onboardingShown;
    model->setSettings(settings);
    model->setLaunchWasFreshInstall(row.freshInstall);
    if (row.workspace)
        model->addWorkspace(test::workspaceWithPanes({1}));
    model->setActiveModal(row.open);
    model->presentLaunchModalIfClear();
    EXPECT_EQ(model->activeModal(), row.after);
}

using test::kPreset;
using test::kSetup;
const AppModal kThemes = AppModal::ThemeChooser{};

INSTANTIATE_TEST_SUITE_P(
    Windows, LaunchModal,
    testing::Values(
        LaunchRow{"FreshBeforeOnboarding", Kind::disabled, LockState::unlocked, true, false, false, {}, kSetup},
        LaunchRow{"FreshAfterOnboarding", Kind::disabled, LockState::unlocked, true, true, false, {}, kPreset},
        LaunchRow{"NotFresh", Kind::signedIn, LockState::unlocked, false, false, false, {}, kPreset},
        LaunchRow{"FreshWithDeferredLockSetup", Kind::signedOut, LockState::setupDeferred, true, false, false, {}, kSetup},
        LaunchRow{"LockLocked", Kind::disabled, LockState::locked, false, false, false, {}, {}},
        LaunchRow{"LockInSetup", Kind::disabled, LockState::setup, true, false, false, {}, {}},
        LaunchRow{"GateUp", Kind::signedOut, LockState::unlocked, false, false, false, {}, {}},
        LaunchRow{"WorkspaceOpen", Kind::disabled, LockState::unlocked, false, false, true, {}, {}},
        LaunchRow{"SheetOpen", Kind::disabled, LockState::unlocked, true, false, false, kThemes, kThemes}),
    [](const auto& row) { return row.param.name; });

class PresetWizardForGroup : public test::AppModelTest {
protected:
    void SetUp() override {
        model->setGroups({WorkspaceGroup{m_group, "Backend", std::nullopt, false, "/srv/api"}});
        model->setActiveModal(AppModal::WhatsNew{});
    }
    const Uuid m_group = Uuid::random();
};

TEST_F(PresetWizardForGroup, AKnownGroupReplacesTheOpenSheetAndBecomesTheTarget) {
    model->openPresetWizard(m_group);
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::PresetWizard{}));
    EXPECT_EQ(model->presetWizardTargetGroupID(), m_group);
}

TEST_F(PresetWizardForGroup, AnUnknownGroupChangesNothing) {
    model->setPresetWizardTargetGroupID(m_group);
    model->openPresetWizard(Uuid::random());
    EXPECT_EQ(model->activeModal(), AppModal(AppModal::WhatsNew{}));
    EXPECT_EQ(model->presetWizardTargetGroupID(), m_group);
}

} // namespace
} // namespace kelvra
