#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "AppLock/AppLockController.h"
#include "AppLock/AppLockPasswordHasher.h"
#include "Workspaces/RowName.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using Phase = AppLockController::Phase;

constexpr auto kPassword = "correct horse";
// Few rounds: these tests are about the controller, not the cost of a derivation.
constexpr std::int64_t kIterations = 1000;

class ControllerTest : public testing::Test {
protected:
    std::filesystem::path file() const { return m_dir.path() / "app_lock.json"; }
    AppLockStore store() const { return AppLockStore(file(), kIterations); }
    void writePassword(const char* password = kPassword) const { ASSERT_TRUE(store().setPassword(password)); }

    std::unique_ptr<AppLockController> makeController(bool monitors = false) {
        auto controller = std::make_unique<AppLockController>(store(), monitors, [this] { return m_now; });
        controller->setOnLock([this] { ++m_locks; });
        controller->setOnUnlock([this] { ++m_unlocks; });
        return controller;
    }
    // A controller over a stored password, unlocked.
    std::unique_ptr<AppLockController> unlockedController(bool monitors = false) {
        writePassword();
        auto controller = makeController(monitors);
        EXPECT_EQ(controller->unlock(kPassword), std::nullopt);
        return controller;
    }
    void advance(std::chrono::milliseconds by) { m_now += by; }

    test::TempDir m_dir;
    Date m_now = IsoDate::fromUnixSeconds(1700000000);
    int m_locks = 0;
    int m_unlocks = 0;
};

TEST_F(ControllerTest, StartsInSetupWithoutAFileAndLockedWithOne) {
    EXPECT_EQ(makeController()->phase(), Phase::setup);
    EXPECT_TRUE(makeController()->isBlocking());
    writePassword();
    const auto controller = makeController();
    EXPECT_EQ(controller->phase(), Phase::locked);
    EXPECT_TRUE(controller->isBlocking());
    EXPECT_FALSE(controller->setAsidePasswordFile());
}

TEST_F(ControllerTest, ADeferredSetupDoesNotBlockUntilAPasswordIsSet) {
    const auto controller = makeController();
    int deferrals = 0;
    QObject::connect(controller.get(), &AppLockController::setupDeferredChanged, [&] { ++deferrals; });
    controller->setSetupDeferred(true);
    EXPECT_FALSE(controller->isBlocking());
    ASSERT_EQ(controller->completeSetup(kPassword, kPassword), std::nullopt);
    EXPECT_FALSE(controller->setupDeferred());
    EXPECT_EQ(deferrals, 2);
    // The flag never lifts a lock.
    controller->setSetupDeferred(true);
    controller->lock();
    EXPECT_TRUE(controller->isBlocking());
}

TEST_F(ControllerTest, AnUnusableFileIsSetAsideAndTheControllerAsksForANewPassword) {
    m_dir.write("app_lock.json", "{\"version\" : 1}");
    const auto controller = makeController();
    EXPECT_EQ(controller->phase(), Phase::setup);
    ASSERT_TRUE(controller->setAsidePasswordFile());
    EXPECT_EQ(test::readFile(*controller->setAsidePasswordFile()), "{\"version\" : 1}");
    EXPECT_EQ(controller->completeSetup("new password", "new password"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(*controller->setAsidePasswordFile()));
}

// One entry at the lock screen: time passes, then a password goes in and a text comes back.
struct Attempt {
    std::chrono::milliseconds after;
    std::string password;
    std::optional<std::string> answer;
};

struct UnlockRow {
    std::string name;
    std::vector<Attempt> attempts;
    Phase phaseAfter;
    int failedAttemptsAfter;
};

const std::string kWrong = "Wrong password.";
const std::string kWait = "Too many attempts — wait 30s.";
std::string tryAgainIn(int seconds) { return "Too many attempts — try again in " + std::to_string(seconds) + "s."; }

std::vector<Attempt> wrongTimes(int count) {
    std::vector<Attempt> attempts;
    for (int i = 1; i <= count; ++i)
        attempts.push_back({0ms, "guess " + std::to_string(i), i % 5 == 0 ? kWait : kWrong});
    return attempts;
}

std::vector<Attempt> operator+(std::vector<Attempt> a, const std::vector<Attempt>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class UnlockTable : public ControllerTest, public testing::WithParamInterface<UnlockRow> {};

TEST_P(UnlockTable, AnswersEachAttempt) {
    const auto& row = GetParam();
    writePassword();
    const auto controller = makeController();
    for (std::size_t i = 0; i < row.attempts.size(); ++i) {
        const auto& attempt = row.attempts[i];
        advance(attempt.after);
        const auto answer = controller->unlock(QString::fromStdString(attempt.password));
        EXPECT_EQ(answer ? std::optional(answer->toStdString()) : std::nullopt, attempt.answer) << "attempt " << i + 1;
    }
    EXPECT_EQ(controller->phase(), row.phaseAfter);
    EXPECT_EQ(controller->failedAttempts(), row.failedAttemptsAfter);
    EXPECT_EQ(m_unlocks, row.phaseAfter == Phase::unlocked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, UnlockTable,
    testing::Values(
        UnlockRow{"CorrectUnlocks", {{0ms, kPassword, std::nullopt}}, Phase::unlocked, 0},
        UnlockRow{"FourWrongAnswerWrongPassword", wrongTimes(4), Phase::locked, 4},
        UnlockRow{"FifthWrongStartsTheCooldown", wrongTimes(5), Phase::locked, 5},
        UnlockRow{"EmptyEntryCountsAsWrong", {{0ms, "", kWrong}}, Phase::locked, 1},
        UnlockRow{"CorrectDuringCooldownIsRefused",
                  wrongTimes(5) + std::vector<Attempt>{{10s, kPassword, tryAgainIn(20)}}, Phase::locked, 5},
        UnlockRow{"CooldownLeft29Point2SecondsNames30",
                  wrongTimes(5) + std::vector<Attempt>{{800ms, kPassword, tryAgainIn(30)}}, Phase::locked, 5},
        UnlockRow{"CooldownLeft0Point4SecondsNames1",
                  wrongTimes(5) + std::vector<Attempt>{{29600ms, kPassword, tryAgainIn(1)}}, Phase::locked, 5},
        UnlockRow{"CorrectAfterTheCooldownUnlocks",
                  wrongTimes(5) + std::vector<Attempt>{{30s, kPassword, std::nullopt}}, Phase::unlocked, 0},
        UnlockRow{"SixthToNinthAnswerWrongAndTenthStartsTheNext",
                  wrongTimes(5) + std::vector<Attempt>{{30s, "six", kWrong}, {0ms, "seven", kWrong}, {0ms, "eight", kWrong},
                                                       {0ms, "nine", kWrong}, {0ms, "ten", kWait},
                                                       {1s, kPassword, tryAgainIn(29)}},
                  Phase::locked, 10}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(ControllerTest, LockAndUnlockClearTheCounters) {
    const auto controller = unlockedController();
    controller->lock();
    for (int i = 0; i < 5; ++i)
        controller->unlock("wrong");
    ASSERT_TRUE(controller->cooldownUntil());
    advance(30s);
    EXPECT_EQ(controller->unlock(kPassword), std::nullopt);
    EXPECT_EQ(controller->failedAttempts(), 0);
    EXPECT_FALSE(controller->cooldownUntil());

    // Wrong answers do not survive a lock either.
    controller->lock();
    EXPECT_EQ(controller->unlock("wrong"), kWrong.c_str());
    EXPECT_EQ(controller->failedAttempts(), 1);
}

TEST_F(ControllerTest, ALockClearsACooldownLeftFromBefore) {
    const auto controller = unlockedController();
    controller->lock();
    for (int i = 0; i < 5; ++i)
        controller->unlock("wrong");
    advance(30s);
    ASSERT_EQ(controller->unlock(kPassword), std::nullopt);
    controller->lock();
    EXPECT_EQ(controller->failedAttempts(), 0);
    EXPECT_FALSE(controller->cooldownUntil());
}

TEST_F(ControllerTest, LockActsOnlyWhenUnlocked) {
    const auto setup = makeController();
    setup->lock();
    EXPECT_EQ(setup->phase(), Phase::setup);
    EXPECT_EQ(setup->lockGeneration(), 0);

    writePassword();
    const auto locked = makeController();
    int focusReleases = 0;
    QObject::connect(locked.get(), &AppLockController::focusReleaseRequested, [&] { ++focusReleases; });
    locked->lock();
    EXPECT_EQ(locked->lockGeneration(), 0);
    EXPECT_EQ(m_locks, 0);
    EXPECT_EQ(focusReleases, 0);

    ASSERT_EQ(locked->unlock(kPassword), std::nullopt);
    locked->lock();
    EXPECT_EQ(locked->phase(), Phase::locked);
    EXPECT_EQ(locked->lockGeneration(), 1);
    EXPECT_EQ(m_locks, 1);
    EXPECT_EQ(focusReleases, 1);
}

struct IdleRow {
    std::string name;
    std::int64_t minutes;
    std::chrono::seconds timeout;
};

class IdleTable : public ControllerTest, public testing::WithParamInterface<IdleRow> {};

// The timer's ticks every 15 s from the unlock: the lock falls between the time-out and 15 s after.
TEST_P(IdleTable, LocksAtTheFirstCheckPastTheTimeout) {
    const auto& row = GetParam();
    const auto controller = unlockedController();
    controller->setTimeoutMinutesProvider([&] { return row.minutes; });
    std::chrono::seconds elapsed{0};
    while (controller->phase() == Phase::unlocked && elapsed < 2h) {
        advance(AppLockController::idleCheckInterval);
        elapsed += AppLockController::idleCheckInterval;
        controller->lockIfIdle();
    }
    EXPECT_EQ(controller->phase(), Phase::locked);
    EXPECT_GE(elapsed, row.timeout);
    EXPECT_LT(elapsed, row.timeout + AppLockController::idleCheckInterval);
    EXPECT_EQ(m_locks, 1);
}

INSTANTIATE_TEST_SUITE_P(AppLock, IdleTable,
                         testing::Values(IdleRow{"Five", 5, 300s}, IdleRow{"Ten", 10, 600s}, IdleRow{"Twenty", 20, 1200s},
                                         IdleRow{"Thirty", 30, 1800s}, IdleRow{"Sixty", 60, 3600s},
                                         IdleRow{"SevenActsAsFive", 7, 300s}, IdleRow{"ZeroActsAsFive", 0, 300s},
                                         IdleRow{"NegativeActsAsFive", -10, 300s}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(ControllerTest, AWorkingAgentHoldsTheIdleLockOff) {
    const auto controller = unlockedController();
    bool working = true;
    controller->setAgentsWorkingProvider([&] { return working; });
    for (int tick = 0; tick < 240; ++tick) { // an hour of checks
        advance(15s);
        controller->lockIfIdle();
    }
    EXPECT_EQ(controller->phase(), Phase::unlocked);

    working = false; // the last check that saw the agent was just now
    std::chrono::seconds sinceAgent{0};
    while (controller->phase() == Phase::unlocked && sinceAgent < 1h) {
        advance(15s);
        sinceAgent += 15s;
        controller->lockIfIdle();
    }
    EXPECT_EQ(sinceAgent, 300s);
}

TEST_F(ControllerTest, TheIdleCheckDoesNothingUnlessUnlocked) {
    writePassword();
    const auto controller = makeController();
    advance(2h);
    controller->lockIfIdle();
    EXPECT_EQ(controller->lockGeneration(), 0);
    EXPECT_EQ(m_locks, 0);
}

struct ActivityRow {
    std::string name;
    std::function<std::unique_ptr<QEvent>()> event;
    bool counts;
};

class ActivityTable : public ControllerTest, public testing::WithParamInterface<ActivityRow> {};

// An event one second before the time-out either restarts the idle clock or does not.
TEST_P(ActivityTable, OnlyDeliberateInputRestartsTheIdleClock) {
    const auto& row = GetParam();
    const auto controller = unlockedController(/*monitors=*/true);
    QObject receiver;
    advance(299s);
    auto event = row.event();
    QCoreApplication::sendEvent(&receiver, event.get());
    advance(2s);
    controller->lockIfIdle();
    EXPECT_EQ(controller->phase(), row.counts ? Phase::unlocked : Phase::locked);
}

std::unique_ptr<QEvent> mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, held, Qt::NoModifier);
}

std::unique_ptr<QEvent> key(QEvent::Type type, int code) {
    return std::make_unique<QKeyEvent>(type, code, Qt::NoModifier);
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, ActivityTable,
    testing::Values(
        ActivityRow{"LeftPress", [] { return mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }, true},
        ActivityRow{"RightPress", [] { return mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton); }, true},
        ActivityRow{"MiddlePress", [] { return mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton); }, true},
        ActivityRow{"Drag", [] { return mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); }, true},
        ActivityRow{"PlainMove", [] { return mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }, false},
        ActivityRow{"Release", [] { return mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }, false},
        ActivityRow{"KeyPress", [] { return key(QEvent::KeyPress, Qt::Key_A); }, true},
        ActivityRow{"ModifierPress", [] { return key(QEvent::KeyPress, Qt::Key_Shift); }, true},
        ActivityRow{"KeyRelease", [] { return key(QEvent::KeyRelease, Qt::Key_A); }, false},
        ActivityRow{"Wheel",
                    [] {
                        return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120),
                                                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    },
                    true}),
    [](const auto& row) { return test::rowName(row); });

struct SetupRow {
    std::string name;
    QString password;
    QString confirmation;
    std::optional<std::string> answer;
};

class SetupTable : public ControllerTest, public testing::WithParamInterface<SetupRow> {};

TEST_P(SetupTable, CompleteSetupAnswers) {
    const auto& row = GetParam();
    const auto controller = makeController();
    const auto answer = controller->completeSetup(row.password, row.confirmation);
    EXPECT_EQ(answer ? std::optional(answer->toStdString()) : std::nullopt, row.answer);
    if (row.answer) {
        EXPECT_EQ(controller->phase(), Phase::setup);
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_EQ(m_unlocks, 0);
        return;
    }
    EXPECT_EQ(controller->phase(), Phase::unlocked);
    EXPECT_EQ(m_unlocks, 1);
    const auto stored = store().load().value;
    ASSERT_TRUE(stored);
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*stored, row.password.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, SetupTable,
    testing::Values(SetupRow{"Accepted", "eight ch", "eight ch", std::nullopt},
                    SetupRow{"TooShort", "seven c", "seven c", "Password must be at least 8 characters."},
                    SetupRow{"ShortAndDifferentNamesTheLength", "short", "other", "Password must be at least 8 characters."},
                    SetupRow{"TrailingSpaceDiffers", "long enough", "long enough ", "Passwords don't match."},
                    SetupRow{"CaseDiffers", "long enough", "Long enough", "Passwords don't match."}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(ControllerTest, CompleteSetupOutsideSetupWritesNothing) {
    writePassword();
    const auto before = test::readFile(file());
    const auto controller = makeController();
    EXPECT_EQ(controller->completeSetup("another password", "another password"), std::nullopt);
    EXPECT_EQ(controller->phase(), Phase::locked);
    ASSERT_EQ(controller->unlock(kPassword), std::nullopt);
    EXPECT_EQ(controller->completeSetup("another password", "another password"), std::nullopt);
    EXPECT_EQ(test::readFile(file()), before);
}

TEST_F(ControllerTest, ASetupThatCannotSaveStaysInSetupAndNamesTheFile) {
    // The data directory's place is taken by a plain file: no write can succeed, even for root.
    const auto blocked = m_dir.write("data", "not a folder") / "app_lock.json";
    AppLockController controller(AppLockStore(blocked, kIterations), false, [this] { return m_now; });
    const auto answer = controller.completeSetup("long enough", "long enough");
    EXPECT_EQ(answer, QString::fromStdString("Couldn't save the password file — check " + blocked.string() + "."));
    EXPECT_EQ(controller.phase(), Phase::setup);
    EXPECT_TRUE(controller.isBlocking());
}

struct ChangeRow {
    std::string name;
    QString current;
    QString newPassword;
    QString confirmation;
    std::optional<std::string> answer;
};

class ChangeTable : public ControllerTest, public testing::WithParamInterface<ChangeRow> {};

TEST_P(ChangeTable, ChangePasswordAnswersAndKeepsTheCounters) {
    const auto& row = GetParam();
    writePassword();
    const auto controller = makeController();
    for (int i = 0; i < 5; ++i)
        controller->unlock("wrong");
    const auto cooldown = controller->cooldownUntil();

    const auto answer = controller->changePassword(row.current, row.newPassword, row.confirmation);
    EXPECT_EQ(answer ? std::optional(answer->toStdString()) : std::nullopt, row.answer);
    EXPECT_EQ(controller->phase(), Phase::locked);
    EXPECT_EQ(controller->failedAttempts(), 5);
    EXPECT_EQ(controller->cooldownUntil(), cooldown);

    advance(30s);
    const QString works = row.answer ? QString(kPassword) : row.newPassword;
    const QString fails = row.answer ? row.newPassword : QString(kPassword);
    EXPECT_EQ(controller->unlock(fails), kWrong.c_str());
    EXPECT_EQ(controller->unlock(works), std::nullopt);
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*store().load().value, works.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, ChangeTable,
    testing::Values(ChangeRow{"Changed", kPassword, "new password", "new password", std::nullopt},
                    ChangeRow{"WrongCurrent", "not it at all", "new password", "new password", "Current password is incorrect."},
                    ChangeRow{"NewTooShort", kPassword, "new", "new", "Password must be at least 8 characters."},
                    ChangeRow{"ConfirmationDiffers", kPassword, "new password", "new password ", "New passwords don't match."}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(ControllerTest, ChangePasswordNeedsAPassword) {
    const auto controller = makeController();
    EXPECT_EQ(controller->changePassword("", "new password", "new password"), QString("No password is set yet."));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(ControllerTest, AChangeThatCannotSaveKeepsTheOldPassword) {
    const auto controller = unlockedController();
    // A folder where the file was: the swap into place fails.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "occupied");
    const auto answer = controller->changePassword(kPassword, "new password", "new password");
    EXPECT_EQ(answer, QString::fromStdString("Couldn't save the password file — check " + file().string() + "."));
    controller->lock();
    EXPECT_EQ(controller->unlock("new password"), kWrong.c_str());
    EXPECT_EQ(controller->unlock(kPassword), std::nullopt);
}

// A password-free unlock method whose prompt stays open until the test answers it.
class ScriptedBiometrics final : public AppLockBiometrics {
public:
    bool canEvaluate() const override { return available; }
    void evaluate(const QString& reason, const QString& cancelTitle, std::function<void(bool)> reply) override {
        ++prompts;
        lastReason = reason;
        lastCancelTitle = cancelTitle;
        pending = std::move(reply);
    }
    void answer(bool succeeded) { std::exchange(pending, nullptr)(succeeded); }

    bool available = true;
    int prompts = 0;
    QString lastReason;
    QString lastCancelTitle;
    std::function<void(bool)> pending;
};

TEST_F(ControllerTest, OnePasswordFreePromptAtATime) {
    writePassword();
    const auto controller = makeController();
    auto biometrics = std::make_shared<ScriptedBiometrics>();
    controller->setBiometrics(biometrics);
    controller->requestBiometricUnlock();
    controller->requestBiometricUnlock();
    EXPECT_EQ(biometrics->prompts, 1);
    EXPECT_EQ(biometrics->lastReason, "unlock Kelvra");
    EXPECT_EQ(biometrics->lastCancelTitle, "Use Password");

    biometrics->answer(false); // cancelled: nothing changes, and it does not count as a wrong attempt
    EXPECT_EQ(controller->phase(), Phase::locked);
    EXPECT_EQ(controller->failedAttempts(), 0);

    controller->requestBiometricUnlock();
    ASSERT_EQ(controller->unlock(kPassword), std::nullopt); // the password wins while the prompt is open
    biometrics->answer(true);
    EXPECT_EQ(controller->phase(), Phase::unlocked);
    EXPECT_EQ(m_unlocks, 1);
}

TEST_F(ControllerTest, NoPasswordFreePromptWhenDisabledOrUnavailable) {
    writePassword();
    const auto controller = makeController();
    EXPECT_FALSE(controller->biometricUnlockOffered()); // nothing of the kind exists on this platform
    controller->requestBiometricUnlock();
    EXPECT_EQ(controller->phase(), Phase::locked);

    auto biometrics = std::make_shared<ScriptedBiometrics>();
    controller->setBiometrics(biometrics);
    controller->setBiometricsEnabledProvider([] { return false; });
    controller->requestBiometricUnlock();
    biometrics->available = false;
    controller->setBiometricsEnabledProvider([] { return true; });
    controller->requestBiometricUnlock();
    EXPECT_EQ(biometrics->prompts, 0);
}

TEST_F(ControllerTest, AnAnswerAfterTheControllerIsGoneDoesNothing) {
    writePassword();
    auto controller = makeController();
    auto biometrics = std::make_shared<ScriptedBiometrics>();
    controller->setBiometrics(biometrics);
    controller->requestBiometricUnlock();
    controller.reset();
    biometrics->answer(true);
    EXPECT_EQ(m_unlocks, 0);
}

} // namespace
} // namespace kelvra
