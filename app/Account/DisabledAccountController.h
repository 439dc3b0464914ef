#pragma once

#include "Account/KelvraAccountController.h"

namespace kelvra {

// The account controller of a process without a cloud environment: phase disabled for good, so
// the account gate never comes up and nothing is ever signed in. Activation does nothing.
class DisabledAccountController final : public KelvraAccountController {
    Q_OBJECT

public:
    explicit DisabledAccountController(QObject* parent = nullptr)
        : KelvraAccountController(Phase::of(Phase::Kind::disabled), parent) {}

    void activate() override {}
};

} // namespace kelvra
