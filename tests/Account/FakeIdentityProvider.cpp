#include "FakeIdentityProvider.h"

namespace kelvra::test {

KelvraAccountSnapshot annaWithTwoOrganizations() {
    KelvraAccountSnapshot snapshot;
    snapshot.status = KelvraAccountStatus::of(KelvraAccountStatus::Kind::signedIn);
    snapshot.user = KelvraUser{"user_1", QStringLiteral("anna@example.com"), QStringLiteral("Anna"),
                               QStringLiteral("Berg"), std::nullopt};
    snapshot.memberships = {
        KelvraMembership{{"org_a", "Acme Robotics", std::nullopt, std::nullopt}, "org:admin", "Admin"},
        KelvraMembership{{"org_b", "Borealis Labs", std::nullopt, std::nullopt}, "org:member", "Member"},
    };
    snapshot.organizationsEnabled = true;
    snapshot.canCreateOrganization = true;
    return snapshot;
}

} // namespace kelvra::test

#include "moc_FakeIdentityProvider.cpp"
