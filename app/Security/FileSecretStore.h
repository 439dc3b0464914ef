#pragma once

#include <filesystem>

#include "Security/SecretStore.h"

namespace kelvra {

// Secrets in "secrets.json" inside the private data directory (file 0600, directory 0700), for
// machines without a keyring service. The data directory is per profile, so profiles never share.
// Every operation finishes before it returns.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file);
    // The file of the active data profile.
    static std::filesystem::path defaultFile();

    QCoro::Task<SecretState> read(std::string name) override;
    QCoro::Task<SecretState> write(std::string name, std::string value) override;
    std::string locationDescription() const override;

private:
    std::filesystem::path m_file;
};

} // namespace kelvra
