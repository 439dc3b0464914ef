#include "Account/KelvraAccountController.h"

namespace kelvra {

void KelvraAccountController::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

} // namespace kelvra
