#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

#include "Security/SecretState.h"

namespace kelvra {

// Where secrets live: API keys, tokens, passwords and client secrets never go into a JSON store.
// Each secret is named by the setting that holds it; the data profile keeps profiles apart.
// Operations never wait in a nested event loop: a store that has to wait for another process
// suspends the coroutine and resumes it from the application's event loop.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored secret, none, or unavailable when the store could not be asked.
    virtual QCoro::Task<SecretState> read(std::string name) = 0;
    // Stores the secret (an empty value removes it) and answers with what the store now holds:
    // the value, none, or unavailable with the reason it could not be stored.
    virtual QCoro::Task<SecretState> write(std::string name, std::string value) = 0;
    // Brings the secrets `names` that an older version kept elsewhere to where this store looks
    // for them. Does nothing for a store that never moved its entries.
    virtual QCoro::Task<> adoptOlderEntries(std::vector<std::string> names);
    // Where the secrets really are, for the places where a secret is entered.
    virtual std::string locationDescription() const = 0;

    // The system keyring when a Secret Service runs on the session bus, else the private file.
    static std::unique_ptr<SecretStore> system();
};

} // namespace kelvra
