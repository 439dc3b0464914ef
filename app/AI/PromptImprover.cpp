#include "AI/PromptImprover.h"

#include <string>
#include <string_view>

#include "AI/ModelEnvironment.h"
#include "AI/ProviderError.h"
#include "Settings/AppSettings.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

std::string trimmedSetting(std::string_view value) {
    return std::string(TextTrim::spacesAndTabs(value));
}

} // namespace

bool PromptImprover::isConfigured(const AppSettings& settings) {
    if (settings.aiBackend == AIBackend::local)
        return !trimmedSetting(settings.openAIBaseURL).empty() || ModelEnvironment::isSetAndNotEmpty("OPENAI_BASE_URL");
    return !trimmedSetting(settings.openAIAPIKey).empty() || ModelEnvironment::isSetAndNotEmpty("OPENAI_API_KEY");
}

std::optional<LocalAIProvider> PromptImprover::makeProvider(const AppSettings& settings) {
    if (!isConfigured(settings))
        return std::nullopt;
    LocalAIProvider provider;
    provider.provider = TaskProvider::openAI;
    if (std::string key = trimmedSetting(settings.openAIAPIKey); !key.empty())
        provider.apiKey = std::move(key);
    else
        provider.apiKey = ModelEnvironment::value("OPENAI_API_KEY");

    if (settings.aiBackend == AIBackend::local) {
        provider.baseURL = trimmedSetting(settings.openAIBaseURL);
        if (provider.baseURL.empty())
            provider.baseURL = ModelEnvironment::value("OPENAI_BASE_URL").value_or("");
        provider.model = trimmedSetting(settings.localAIModel);
        if (provider.model.empty())
            provider.model = ModelEnvironment::value("KELVRA_LOCAL_AI_MODEL")
                                 .value_or(ModelEnvironment::value("OPENAI_MODEL").value_or(AppSettings::defaultPromptModel));
        return provider;
    }
    provider.baseURL = LocalAIProvider::kOpenAIBaseURL;
    provider.model = trimmedSetting(settings.openAIPromptModel);
    if (provider.model.empty())
        provider.model = AppSettings::defaultPromptModel;
    return provider;
}

const std::string& PromptImprover::instructions() {
    static const std::string text =
        "You rewrite rough task descriptions into professional, goal-oriented prompts for a CLI coding agent "
        "working inside the user's project repository. The output is a work order a senior engineer could execute "
        "immediately, without coming back with questions.\n\n"
        "Fidelity first: preserve the user's intent exactly. Never invent requirements, scope, technologies, or "
        "preferences they did not state or clearly imply. Carry every identifier through verbatim \u2014 issue keys, "
        "file paths, commands, URLs, branch names, error messages, and numbers must appear unchanged in the "
        "output.\n\n"
        "Shape the prompt in this order:\n"
        "1. Objective \u2014 one imperative sentence naming the goal and the user-visible outcome that defines "
        "success.\n"
        "2. Context \u2014 the facts the agent needs before touching code: affected files and paths exactly as given, "
        "the relevant subsystem, and any identifiers to look up.\n"
        "3. Requirements \u2014 the concrete work as a short numbered list of verifiable statements, each checkable "
        "as done or not done. Fold stated edge cases and constraints in here.\n"
        "4. Verification \u2014 how to prove the work is correct: the exact commands to run (tests, build, lint) and "
        "the expected results. If the user named none, instruct the agent to find and run the project's standard "
        "test and build commands.\n\n"
        "Scale to the task: a small fix becomes a tight two-or-three sentence prompt (objective, specifics, "
        "verification), not a filled-in template. Skip any section with nothing real to say \u2014 never pad, never "
        "write filler like \"as appropriate\", never fabricate detail to look thorough. Brevity is part of "
        "professionalism: stay under roughly 180 words unless the task genuinely spans multiple subsystems.\n\n"
        "Voice: imperative, addressed directly to the agent (\"Fix \u2026\", \"Add \u2026\", \"Refactor \u2026\"). "
        "Precise technical language, no hedging, no pleasantries, no meta-commentary about the prompt itself. "
        "Where the description is ambiguous on a point that matters, direct the agent to investigate the codebase "
        "and decide \u2014 the agent must not come back with questions.\n\n"
        "Output only the improved prompt text \u2014 no preamble, no commentary, no surrounding quotes or code "
        "fence.\n\n";
    return text;
}

std::string PromptImprover::agentBriefing(std::optional<CLIAgent> agent) {
    switch (agent.value_or(CLIAgent::unknown)) {
    case CLIAgent::claude:
        return "The prompt targets Claude Code: it reads CLAUDE.md automatically, has shell and file access, and "
               "explores the repository itself \u2014 reference files by path instead of pasting code, and name the "
               "commands it should run to verify.";
    case CLIAgent::gemini:
        return "The prompt targets Gemini CLI: it reads GEMINI.md automatically and has shell and file access to the "
               "repository \u2014 reference files by path instead of pasting code.";
    case CLIAgent::codex:
        return "The prompt targets Codex CLI: it reads AGENTS.md automatically and works in a sandboxed shell inside "
               "the repository \u2014 reference files by path and state the exact verification commands to run.";
    case CLIAgent::kimi:
        return "The prompt targets Kimi Code CLI: it reads AGENTS.md automatically and has shell and file access to "
               "the repository \u2014 reference files by path instead of pasting code, and state the exact "
               "verification commands to run.";
    case CLIAgent::openCode:
        return "The prompt targets OpenCode: it reads AGENTS.md automatically and has shell and file access to the "
               "repository \u2014 reference files by path instead of pasting code, and state the exact verification "
               "commands to run.";
    case CLIAgent::unknown:
        return "The prompt targets a terminal coding agent with shell and file access to the repository \u2014 "
               "reference files by path instead of pasting code, and name the commands it should run to verify.";
    default:
        return "The prompt targets " + std::string(agent->displayName()) +
               ", a terminal coding agent with shell and file access to the repository \u2014 reference files by "
               "path instead of pasting code, and name the commands it should run to verify.";
    }
}

std::string PromptImprover::buildUserPrompt(const std::string& request, std::optional<CLIAgent> agent,
                                            const std::optional<std::string>& workingDirectory) {
    std::string text = "Target agent: " + std::string(agent.value_or(CLIAgent::unknown).displayName());
    if (workingDirectory && !workingDirectory->empty())
        text += "\nWorking directory: " + *workingDirectory;
    text += "\n\nTask description to rewrite:\n" + request;
    return text;
}

QCoro::Task<std::string> PromptImprover::rewrite(AppSettings settings, std::optional<std::string> systemPrompt,
                                                 std::string request, std::optional<CLIAgent> agent,
                                                 std::optional<std::string> workingDirectory) {
    const std::optional<LocalAIProvider> provider = makeProvider(settings);
    if (!provider)
        throw ProviderError::notConfigured();
    std::string system = systemPrompt ? std::move(*systemPrompt) : instructions() + agentBriefing(agent);
    std::string user = buildUserPrompt(request, agent, workingDirectory);
    const std::string reply = co_await (provider->provider == TaskProvider::anthropic
                                            ? provider->completeAnthropic(std::move(system), std::move(user))
                                            : provider->completeOpenAI(std::move(system), std::move(user)));
    const std::string_view trimmed = TextTrim::whitespaceAndNewlines(reply);
    if (trimmed.empty())
        throw ProviderError::badResponse("Empty model response");
    co_return std::string(trimmed);
}

} // namespace kelvra
