#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

#include "Account/KelvraUser.h"

namespace kelvra {

// Where the session at the account service stands. Only needsAttention carries a text: the full
// sentence the user is shown as the reason.
struct KelvraAccountStatus final {
    enum class Kind { signedOut, signedIn, needsAttention };

    Kind kind = Kind::signedOut;
    QString message;

    static KelvraAccountStatus needsAttention(QString message) { return {Kind::needsAttention, std::move(message)}; }
    static KelvraAccountStatus of(Kind kind) { return {kind, {}}; }

    bool operator==(const KelvraAccountStatus&) const = default;
};

// Everything known of the account at one moment: the identity provider computes it from the
// session, the account controller keeps and publishes it. A plain value, compared field by field
// (memberships in order).
struct KelvraAccountSnapshot final {
    KelvraAccountStatus status;
    std::optional<KelvraUser> user;
    std::vector<KelvraMembership> memberships;
    // Absent means the personal account.
    std::optional<QString> activeOrganizationID;
    bool organizationsEnabled = false;
    // Never true while organisations are not enabled.
    bool canCreateOrganization = false;

    // The first membership whose organisation is the active one; none for the personal account
    // or an id that no membership carries.
    std::optional<KelvraMembership> activeMembership() const;

    // No user, no memberships, nothing active, nothing offered: the controller's first snapshot.
    static const KelvraAccountSnapshot& signedOut();

    bool operator==(const KelvraAccountSnapshot&) const = default;
};

// One social sign-in method. Identity: strategy.
struct KelvraSocialProvider final {
    QString strategy;
    QString name;

    bool operator==(const KelvraSocialProvider&) const = default;
};

// What the service instance offers on the sign-in screen.
struct KelvraSignInOptions final {
    std::vector<KelvraSocialProvider> socialProviders;
    bool emailEnabled = true;
    bool allowsSelfSignUp = false;
    std::optional<QUrl> termsURL;
    std::optional<QUrl> privacyURL;
    bool isLoaded = false;

    // E-mail offered, nothing else known yet: what the controller holds until the service answers.
    static const KelvraSignInOptions& unloaded();

    bool operator==(const KelvraSignInOptions&) const = default;
};

} // namespace kelvra
