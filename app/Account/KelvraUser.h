#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kelvra {

// The signed-in user of the product account, as the identity provider fills it in. A plain value;
// any image address is https with a host (the provider sets no other).
struct KelvraUser final {
    QString id;
    std::optional<QString> email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QUrl> imageURL;

    // First and last name, each trimmed, the blank ones left out, joined by one space; else the
    // e-mail address as stored; else "Kelvra account".
    QString displayName() const;

    bool operator==(const KelvraUser&) const = default;
};

// An organisation of the account service. Identity: id.
struct KelvraOrganization final {
    QString id;
    QString name;
    std::optional<QString> slug;
    std::optional<QUrl> imageURL;

    bool operator==(const KelvraOrganization&) const = default;
};

// The user's membership in one organisation. Identity: the organisation's id.
struct KelvraMembership final {
    KelvraOrganization organization;
    QString roleKey;
    QString roleName;
    bool canManageMembers = false;
    bool canManageProfile = false;
    bool canDeleteOrganization = false;

    bool operator==(const KelvraMembership&) const = default;
};

} // namespace kelvra
