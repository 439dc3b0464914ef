#pragma once

#include <QString>

#include "Security/SecretStore.h"

namespace kelvra {

// Secrets in the desktop keyring (Secret Service) through QtKeychain. Entries are named
// "<profile>/<setting>" under the service "KelvraIDE", so data profiles never share a secret.
// Calls wait for the keyring in a local event loop: they run on the main thread at the few moments
// a secret is read or changed.
class KeyringSecretStore final : public SecretStore {
public:
    KeyringSecretStore();

    // True when a Secret Service is registered or activatable on the session bus.
    static bool isAvailable();

    std::optional<std::string> read(std::string_view name) override;
    bool write(std::string_view name, std::string_view value) override;
    std::string locationDescription() const override;

private:
    QString entryKey(std::string_view name) const;

    QString m_profile;
};

} // namespace kelvra
