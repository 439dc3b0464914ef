#pragma once

#include <QString>
#include <functional>

namespace kelvra {

// The unlock without the password (a fingerprint, a security key): the two questions the lock
// asks of it. No such method exists here yet, so the lock's own is UnavailableBiometrics; another
// implementation plugs in through AppLockController::setBiometrics.
class AppLockBiometrics {
public:
    virtual ~AppLockBiometrics() = default;

    // Whether the method can be offered right now (present, enrolled, allowed).
    virtual bool canEvaluate() const = 0;
    // Shows the method's own prompt for `reason`; `reply` gets true on success and false on any
    // failure or cancellation, once, on the main thread.
    virtual void evaluate(const QString& reason, const QString& cancelTitle, std::function<void(bool)> reply) = 0;
};

// The answer on this platform: never available.
class UnavailableBiometrics final : public AppLockBiometrics {
public:
    bool canEvaluate() const override { return false; }
    void evaluate(const QString&, const QString&, std::function<void(bool)> reply) override { reply(false); }
};

} // namespace kelvra
