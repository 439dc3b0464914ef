#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// Where the settings keep their secrets (API keys and tokens), which never go into
// settings.json. The keyring layer implements it; each secret is named by its settings key.
class SettingsSecretStore {
public:
    virtual ~SettingsSecretStore() = default;

    // The stored secret, or none when there is none or it cannot be read.
    virtual std::optional<std::string> read(std::string_view name) = 0;
    // Stores the secret; an empty value removes it. False when it could not be stored.
    virtual bool write(std::string_view name, std::string_view value) = 0;
};

} // namespace kelvra
