#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kelvra {

// The stable identifier of a setup step. Its raw value keys every per-step map of the checklist
// and forms the step's settings-search anchor "setup-<raw value>".
enum class SetupStepID {
    xcodeCommandLineTools,
    homebrew,
    nodeRuntime,
    claudeInstall,
    claudeLogin,
    codexInstall,
    codexLogin,
    openCodeInstall,
    openCodeLogin,
    droidInstall,
    droidLogin,
    kimiInstall,
    kimiLogin,
    orbStack,
    dockerDesktop,
    dockerDaemon,
    workspaceImage,
    verezaKey,
    verezaConnection,
    quennmarkToken,
    openAIAccount,
    ollamaRuntime,
    micPermission,
    notifications,
};

const std::array<SetupStepID, 24>& allSetupStepIDs();
// "xcode-clt", "claude-login", "quennmark-token"...
std::string_view rawValue(SetupStepID id);
std::optional<SetupStepID> setupStepIDFromRawValue(std::string_view raw);

} // namespace kelvra
