#include "Account/KelvraAccountError.h"

namespace kelvra {

std::optional<QString> KelvraAccountError::userMessage() const {
    switch (kind) {
    case Kind::message:
        return text;
    case Kind::cancelled:
        return std::nullopt;
    case Kind::offline:
        return QStringLiteral("Kelvra can't reach the sign-in service. Check your connection and try again.");
    case Kind::incorrectCode:
        return QStringLiteral("That code isn't right. Check it and try again.");
    case Kind::rateLimited:
        return QStringLiteral("Too many attempts. Wait a moment, then try again.");
    case Kind::noAccount:
        return QStringLiteral(
            "No Kelvra account uses this email. Check the address, or ask your team admin for an invitation.");
    case Kind::invitationRequired:
        return QStringLiteral("Kelvra is invite-only. Ask your team admin for an invitation, then accept it from "
                              "the email it sends you.");
    }
    return std::nullopt;
}

} // namespace kelvra
