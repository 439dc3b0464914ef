#pragma once

#include "AppModelFixture.h"

#include <memory>
#include <string>

#include "Account/KelvraAccountController.h"
#include "AppLock/AppLockController.h"
#include "support/TempDir.h"

namespace kelvra::test {

// An account controller whose phase the test sets; it records its activations and what the
// window showed at each.
class ScriptedAccount final : public KelvraAccountController {
public:
    explicit ScriptedAccount(Phase phase, const AppModel* model = nullptr)
        : KelvraAccountController(std::move(phase)), m_model(model) {}

    void activate() override {
        ++activations;
        if (m_model)
            modalAtActivation = m_model->activeModal() ? m_model->activeModal()->id() : "none";
    }
    void set(Phase phase) { setPhase(std::move(phase)); }

    int activations = 0;
    std::string modalAtActivation;

private:
    const AppModel* m_model;
};

// The first-launch sheets the launch tests expect.
inline const AppModal kSetup = AppModal::SetupWizard{};
inline const AppModal kPreset = AppModal::PresetWizard{};

// Where the app lock stands when the model gets it.
enum class LockState { setup, setupDeferred, locked, unlocked };

// An application model with a real app lock over a password file in a temporary folder and a
// scripted account.
class LockAndAccountTest : public AppModelTest {
public:
    static constexpr const char* password = "correct horse";

    // Hands the model a lock in `state` and an account in `phase`.
    void install(const AccountPhase& phase, LockState state);

    AppLockController& lock() const { return model->appLock(); }
    ScriptedAccount& account() const { return static_cast<ScriptedAccount&>(model->account()); }

    TempDir lockDir{"kelvra-gate"};
};

} // namespace kelvra::test
