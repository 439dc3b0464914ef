#include "Security/SecretStore.h"

#include "Security/FileSecretStore.h"
#include "Security/KeyringSecretStore.h"

namespace kelvra {

QCoro::Task<> SecretStore::adoptOlderEntries(std::vector<std::string>) {
    co_return;
}

std::unique_ptr<SecretStore> SecretStore::system() {
    if (KeyringSecretStore::isAvailable())
        return std::make_unique<KeyringSecretStore>();
    return std::make_unique<FileSecretStore>(FileSecretStore::defaultFile());
}

} // namespace kelvra
