#include "AI/PromptImprover.h"

#include <string>
#include <string_view>

#include "AI/ModelEnvironment.h"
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

} // namespace kelvra
