#pragma once

#include "Security/SecretStore.h"

namespace kelvra {

// The settings keep their API keys and tokens in the secret store, never in settings.json.
using SettingsSecretStore = SecretStore;

} // namespace kelvra
