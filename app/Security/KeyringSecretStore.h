#pragma once

#include <QString>

#include "Security/SecretStore.h"

namespace kelvra {

// Secrets in the desktop keyring (Secret Service) through QtKeychain, under the service
// "KelvraIDE". A named data profile keeps its entries as "<profile>/<setting>", the unnamed
// profile as "/<setting>": no profile name is empty, so no two profiles share an entry. Each call
// suspends its coroutine until the keyring answers; nothing waits in a nested event loop.
// Operations may outlive the store: after their first suspension they use nothing of it.
class KeyringSecretStore final : public SecretStore {
public:
    // The keyring entries of the active data profile.
    KeyringSecretStore();

    // True when a Secret Service is registered or activatable on the session bus this process
    // was given; a bus is never launched to ask.
    static bool isAvailable();

    QCoro::Task<SecretState> read(std::string name) override;
    QCoro::Task<SecretState> write(std::string name, std::string value) override;
    // Older versions kept the unnamed profile's entries as "default/<setting>", shared with the
    // profile named "default". Moves them to the unnamed profile's own names, once: an entry
    // already there wins, and the old one stays where a profile named "default" exists, since
    // that profile still reads it. Named profiles have nothing to adopt.
    QCoro::Task<> adoptOlderEntries(std::vector<std::string> names) override;
    std::string locationDescription() const override;

private:
    QString entryKey(const std::string& name) const;

    QString m_prefix;
    bool m_unnamed;
};

} // namespace kelvra
