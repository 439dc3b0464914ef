#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// Where secrets live: API keys, tokens, passwords and client secrets never go into a JSON store.
// Each secret is named by the setting that holds it; the data profile keeps profiles apart.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored secret, or none when there is none or it cannot be read.
    virtual std::optional<std::string> read(std::string_view name) = 0;
    // Stores the secret; an empty value removes it. False when it could not be stored.
    virtual bool write(std::string_view name, std::string_view value) = 0;
    // Where the secrets really are, for the places where a secret is entered.
    virtual std::string locationDescription() const = 0;

    // The system keyring when a Secret Service runs on the session bus, else the private file.
    static std::unique_ptr<SecretStore> system();
};

} // namespace kelvra
