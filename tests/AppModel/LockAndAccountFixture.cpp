#include "LockAndAccountFixture.h"

namespace kelvra::test {

namespace {

// Few rounds: these tests are about who reacts to the lock, not the cost of a derivation.
constexpr std::int64_t kGateLockIterations = 1000;

} // namespace

void LockAndAccountTest::install(const AccountPhase& phase, LockState state) {
    const AppLockStore store(lockDir.path() / "app_lock.json", kGateLockIterations);
    if (state == LockState::locked || state == LockState::unlocked) {
        ASSERT_TRUE(store.setPassword(password));
    }
    auto appLock = std::make_unique<AppLockController>(store, false);
    if (state == LockState::unlocked) {
        ASSERT_EQ(appLock->unlock(password), std::nullopt);
    }
    if (state == LockState::setupDeferred)
        appLock->setSetupDeferred(true);
    model->setAppLock(std::move(appLock));
    model->setAccount(std::make_unique<ScriptedAccount>(phase, model.get()));
}

} // namespace kelvra::test
