#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Security/SecretState.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsSecretStore.h"
#include "Settings/TurnQueue.h"

namespace kelvra {

// Keeps the AppSettings value: settings.json in the data directory, its secrets in the secret
// store. The application model creates one, loads the value at start and saves it after each
// change. It remembers what the secret store held at the last load or save, so that a save
// writes only the secrets that changed, never removes one it could not read, and takes a secret
// out of an older settings.json (one that still held it in the clear) only once the store holds
// it. Loads and saves run one at a time in call order, and never in a nested event loop.
class SettingsStore final : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(std::unique_ptr<SettingsSecretStore> secrets = SecretStore::system(),
                           QObject* parent = nullptr);

    // settings.json in the data directory.
    static std::filesystem::path filePath();

    // Where the secrets are kept, for the places where one is entered.
    const SettingsSecretStore& secrets() const { return *m_secrets; }

    // The stored settings, or the defaults when there is no usable file. A file that exists but
    // cannot be used (not a regular file, too large, unreadable, undecodable) is set aside first,
    // so the next save does not overwrite it. A secret still in an older file wins over the
    // store's; one the store cannot give (locked keyring) stays empty. Never fails.
    QCoro::Task<AppSettings> load();
    // Writes settings.json without its secrets and hands the secrets that changed to the store.
    // True when the file was written and the store holds every secret as `settings` has it;
    // failures are logged, and the next save tries again.
    QCoro::Task<bool> save(AppSettings settings);

private:
    // What the store holds under `key`, as far as this store knows.
    const SecretState& known(std::string_view key) const;

    std::unique_ptr<SettingsSecretStore> m_secrets;
    std::map<std::string, SecretState, std::less<>> m_known;
    // Secrets an older settings.json holds in the clear, kept there until the store has them.
    std::map<std::string, std::string, std::less<>> m_clearText;
    TurnQueue m_turns;
};

} // namespace kelvra
