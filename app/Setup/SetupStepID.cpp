#include "Setup/SetupStepID.h"

#include "core/RawValues.h"

namespace kelvra {

namespace {
constexpr std::array<std::string_view, 24> kSetupStepIDNames{
    "xcode-clt",
    "homebrew",
    "node",
    "claude-install",
    "claude-login",
    "codex-install",
    "codex-login",
    "opencode-install",
    "opencode-login",
    "droid-install",
    "droid-login",
    "kimi-install",
    "kimi-login",
    "orbstack",
    "docker-desktop",
    "docker-daemon",
    "workspace-image",
    "vereza-key",
    "vereza-connection",
    "quennmark-token",
    "openai-account",
    "ollama",
    "mic-permission",
    "notifications",
};
}

const std::array<SetupStepID, 24>& allSetupStepIDs() {
    static constexpr auto all = RawValues::allCases<SetupStepID, 24>();
    return all;
}

std::string_view rawValue(SetupStepID id) {
    return kSetupStepIDNames[std::size_t(id)];
}

std::optional<SetupStepID> setupStepIDFromRawValue(std::string_view raw) {
    return RawValues::find<SetupStepID>(kSetupStepIDNames, raw);
}

} // namespace kelvra
