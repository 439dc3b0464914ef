#pragma once

#include <QString>

#include <optional>

namespace kelvra {

// The failure of every identity provider operation, thrown by the provider and turned into the
// user's sentence by whoever shows it.
struct KelvraAccountError final {
    enum class Kind { message, cancelled, offline, incorrectCode, rateLimited, noAccount, invitationRequired };

    Kind kind = Kind::message;
    // The ready sentence of `message`.
    QString text;

    static KelvraAccountError withMessage(QString text) { return {Kind::message, std::move(text)}; }
    static KelvraAccountError of(Kind kind) { return {kind, {}}; }

    // The sentence to show; none for a cancelled operation.
    std::optional<QString> userMessage() const;

    bool operator==(const KelvraAccountError&) const = default;
};

} // namespace kelvra
