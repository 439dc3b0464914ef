#include "Setup/SetupCatalog.h"

#include "Integrations/InternalIntegrations.h"

namespace kelvra::SetupCatalog {

namespace {

void addAgentPair(std::vector<SetupStep>& list, const char* agentName, SetupStepID install, SetupStepID login,
                  const char* loginSummary) {
    const std::string name = agentName;
    list.push_back({install, SetupTrack::agents, name + " CLI", "binary on the folded login-shell PATH"});
    list.push_back({login, SetupTrack::agents, name + " login", loginSummary});
}

} // namespace

std::vector<SetupStep> steps(bool quennmark) {
    using ID = SetupStepID;
    std::vector<SetupStep> list;
    list.push_back({ID::xcodeCommandLineTools, SetupTrack::baseline, "Xcode Command Line Tools",
                    "git and the compilers every install script assumes"});
    list.push_back(
        {ID::homebrew, SetupTrack::baseline, "Homebrew", "package manager behind several install actions"});
    list.push_back({ID::nodeRuntime, SetupTrack::baseline, "Node.js + npm",
                    "OpenCode installs from npm (package opencode-ai)"});

    addAgentPair(list, "Claude Code", ID::claudeInstall, ID::claudeLogin, "run claude, then /login inside");
    addAgentPair(list, "Codex", ID::codexInstall, ID::codexLogin,
                 "codex login — OAuth callback needs port 1455 free");
    addAgentPair(list, "OpenCode", ID::openCodeInstall, ID::openCodeLogin, "opencode auth login");
    addAgentPair(list, "Droid", ID::droidInstall, ID::droidLogin, "run droid once to sign in");
    addAgentPair(list, "Kimi Code", ID::kimiInstall, ID::kimiLogin, "run kimi once to sign in");

    list.push_back({ID::orbStack, SetupTrack::containers, "OrbStack",
                    "container runtime for isolated workspaces and cloud handoff"});
    list.push_back({ID::dockerDesktop, SetupTrack::containers, "Docker Desktop",
                    "container runtime for isolated workspaces and cloud handoff"});
    list.push_back({ID::dockerDaemon, SetupTrack::containers, "Docker daemon",
                    "docker info must answer before workspaces can build"});
    list.push_back({ID::workspaceImage, SetupTrack::containers, "Workspace image",
                    "pre-build the isolated-workspace image so first use isn't a long wait"});

    list.push_back({ID::verezaKey, SetupTrack::vereza, "Vereza SSH key",
                    "~/.ssh/vereza_vps — the server must know this machine"});
    list.push_back({ID::verezaConnection, SetupTrack::vereza, "Vereza connection",
                    "SSH smoke test via the Vereza client — result recorded locally"});

    if (quennmark)
        list.push_back({ID::quennmarkToken, SetupTrack::integrations, "Quennmark Time token",
                        "saved in settings — Save & Test does the live verify"});
    list.push_back({ID::openAIAccount, SetupTrack::integrations, "OpenAI account",
                    "ChatGPT OAuth for prompt improver, session chat and voice"});
    list.push_back({ID::ollamaRuntime, SetupTrack::integrations, "Ollama",
                    "local AI backend for prompt improver and session chat"});

    list.push_back({ID::micPermission, SetupTrack::permissions, "Microphone",
                    "voice mode — better to answer the prompt now than mid-call"});
    list.push_back({ID::notifications, SetupTrack::permissions, "Notifications",
                    "blocked-agent alerts and automation results"});
    return list;
}

const std::vector<SetupStep>& allSteps() {
    static const std::vector<SetupStep> list = steps(InternalIntegrations::quennmark());
    return list;
}

} // namespace kelvra::SetupCatalog
