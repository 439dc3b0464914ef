#pragma once

#include <filesystem>

#include "Security/SecretStore.h"

namespace kelvra {

// Secrets in "secrets.json" inside the private data directory (file 0600, directory 0700), for
// machines without a keyring service. The data directory is per profile, so profiles never share.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file);
    // The file of the active data profile.
    static std::filesystem::path defaultFile();

    std::optional<std::string> read(std::string_view name) override;
    bool write(std::string_view name, std::string_view value) override;
    std::string locationDescription() const override;

private:
    std::filesystem::path m_file;
};

} // namespace kelvra
