#include "Account/KelvraAccountSnapshot.h"

namespace kelvra {

std::optional<KelvraMembership> KelvraAccountSnapshot::activeMembership() const {
    if (!activeOrganizationID)
        return std::nullopt;
    for (const auto& membership : memberships)
        if (membership.organization.id == *activeOrganizationID)
            return membership;
    return std::nullopt;
}

const KelvraAccountSnapshot& KelvraAccountSnapshot::signedOut() {
    static const KelvraAccountSnapshot value;
    return value;
}

const KelvraSignInOptions& KelvraSignInOptions::unloaded() {
    static const KelvraSignInOptions value;
    return value;
}

} // namespace kelvra
