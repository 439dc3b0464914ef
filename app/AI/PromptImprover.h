#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "AI/LocalAIProvider.h"
#include "Agents/CLIAgent.h"

namespace kelvra {

struct AppSettings;

// The application's factory of language-model providers: the provider the settings choose, with
// the environment as fallback. Never fails and never contacts a service; features call it at
// each request so that a change of settings or environment applies to the next one. Also the
// texts every feature that rewrites a rough request into an agent prompt shares.
class PromptImprover final {
public:
    PromptImprover() = delete;

    // None exactly when isConfigured is false; otherwise an OpenAI-family provider: the user's
    // OpenAI-compatible server for the local back end, the OpenAI API otherwise.
    static std::optional<LocalAIProvider> makeProvider(const AppSettings& settings);
    // Whether the settings, with the environment, give a usable back end (views enable their AI
    // actions by it).
    static bool isConfigured(const AppSettings& settings);

    // The instructions for rewriting a rough task into an agent prompt; they end with a blank
    // line so that agentBriefing follows directly.
    static const std::string& instructions();
    // One paragraph on what the target agent reads and can do.
    static std::string agentBriefing(std::optional<CLIAgent> agent);
    // The user message: the target agent, the working directory when one is known, then the
    // request unchanged.
    static std::string buildUserPrompt(const std::string& request, std::optional<CLIAgent> agent,
                                       const std::optional<std::string>& workingDirectory);

    // One rewrite of `request` for `agent`: the instructions and the agent's briefing as the
    // system text unless `systemPrompt` replaces them. Yields the trimmed answer; throws
    // ProviderError (notConfigured without a back end, badResponse for a blank answer) and passes
    // the completion's own failures through.
    static QCoro::Task<std::string> rewrite(AppSettings settings, std::optional<std::string> systemPrompt,
                                            std::string request, std::optional<CLIAgent> agent,
                                            std::optional<std::string> workingDirectory);
};

} // namespace kelvra
