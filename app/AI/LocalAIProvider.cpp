#include "AI/LocalAIProvider.h"

#include <utility>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "AI/ModelEnvironment.h"
#include "AI/ModelHttp.h"
#include "AI/ModelKeyPolicy.h"
#include "AI/ModelPayload.h"
#include "AI/ModelReply.h"
#include "AI/ProviderError.h"

namespace kelvra {

namespace {

struct FamilyVariables {
    const char* key;
    const char* baseURL;
    const char* model;
    const char* defaultBaseURL;
    const char* defaultModel;
};

FamilyVariables variablesOf(TaskProvider family) {
    if (family == TaskProvider::anthropic)
        return {"ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL", LocalAIProvider::kAnthropicBaseURL,
                LocalAIProvider::kAnthropicDefaultModel};
    return {"OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_MODEL", LocalAIProvider::kOpenAIBaseURL,
            LocalAIProvider::kOpenAIDefaultModel};
}

std::optional<TaskProvider> familyNamed(const std::string& name) {
    const QByteArray lowered = QByteArray::fromStdString(name).toLower();
    if (lowered == "openai" || lowered == "openai-compatible" || lowered == "openai_compatible")
        return TaskProvider::openAI;
    if (lowered == "anthropic" || lowered == "claude")
        return TaskProvider::anthropic;
    return std::nullopt;
}

// The endpoint of a request, or the dialect's "Invalid ..._BASE_URL" error.
QUrl requestURL(const LocalAIProvider& provider) {
    const bool anthropic = provider.provider == TaskProvider::anthropic;
    const auto url = provider.endpoint(anthropic ? LocalAIProvider::kMessagesPath : LocalAIProvider::kChatCompletionsPath);
    if (!url)
        throw ProviderError::badResponse(anthropic ? "Invalid ANTHROPIC_BASE_URL" : "Invalid OPENAI_BASE_URL");
    return *url;
}

ModelHttp::Headers requestHeaders(const LocalAIProvider& provider, const QUrl& url) {
    ModelHttp::Headers headers;
    const bool anthropic = provider.provider == TaskProvider::anthropic;
    if (anthropic)
        headers.emplace_back("anthropic-version", LocalAIProvider::kAnthropicVersion);
    if (!provider.hasKey() || !ModelKeyPolicy::maySendKey(url))
        return headers;
    const QByteArray key = QByteArray::fromStdString(*provider.apiKey);
    if (anthropic)
        headers.emplace_back("x-api-key", key);
    else
        headers.emplace_back("Authorization", "Bearer " + key);
    return headers;
}

// Which replies a request accepts: a one-shot answer may be empty, a chat reply may not.
enum class ReplyKind { completion, chat };

// One request of the provider's dialect: the body posted, the status checked, the reply text read
// with the dialect's reader. Each awaited result is named before it is used: GCC 12 mishandles
// temporaries around a co_await inside a larger expression.
QCoro::Task<std::string> requestText(LocalAIProvider provider, nlohmann::json body, ReplyKind kind) {
    const QUrl url = requestURL(provider);
    auto headers = requestHeaders(provider, url);
    std::string payload = body.dump();
    const ModelHttp::Response response = co_await ModelHttp::post(url, std::move(headers), std::move(payload));
    ModelReply::checkStatus(response.status, response.body);
    std::string text = provider.provider == TaskProvider::anthropic ? ModelReply::anthropicText(response.body)
                                                                     : ModelReply::openAIContent(response.body);
    co_return kind == ReplyKind::chat ? ModelReply::nonEmptyChatReply(std::move(text)) : text;
}

QCoro::Task<std::string> completeOpenAIViaAPI(const LocalAIProvider& provider, const std::string& system,
                                              const std::string& user) {
    return requestText(provider, ModelPayload::openAICompletionPayload(provider.model, system, user),
                       ReplyKind::completion);
}

QCoro::Task<std::string> chatOpenAIViaAPI(const LocalAIProvider& provider, const std::vector<AIChatMessage>& messages) {
    return requestText(provider, ModelPayload::openAIChatPayload(provider.model, messages, ModelPayload::kChatTemperature),
                       ReplyKind::chat);
}

// The OpenAI family's routes: the API path is the only one until a ChatGPT sign-in can be
// attached to a provider; that route, with its fallback to the key, goes first here.
QCoro::Task<LocalAIProvider::Completion> completeOpenAIRouted(LocalAIProvider provider, std::string system,
                                                              std::string user) {
    std::string text = co_await completeOpenAIViaAPI(provider, system, user);
    co_return LocalAIProvider::Completion{std::move(text), false};
}

QCoro::Task<std::string> chatOpenAIRouted(LocalAIProvider provider, std::vector<AIChatMessage> messages) {
    std::string text = co_await chatOpenAIViaAPI(provider, messages);
    co_return text;
}

QCoro::Task<std::string> completeAnthropicRequest(const LocalAIProvider& provider, const std::string& system,
                                                  const std::string& user) {
    return requestText(provider, ModelPayload::anthropicCompletionPayload(provider.model, system, user),
                       ReplyKind::completion);
}

QCoro::Task<std::string> chatAnthropicRequest(const LocalAIProvider& provider,
                                              const std::vector<AIChatMessage>& messages) {
    return requestText(provider,
                       ModelPayload::anthropicChatPayload(provider.model, messages, ModelPayload::kAnthropicMaxTokens),
                       ReplyKind::chat);
}

QCoro::Task<std::string> completionText(QCoro::Task<LocalAIProvider::Completion> task) {
    LocalAIProvider::Completion completion = co_await std::move(task);
    co_return std::move(completion.text);
}

QCoro::Task<LocalAIProvider::Completion> anthropicCompletion(QCoro::Task<std::string> task) {
    std::string text = co_await std::move(task);
    co_return LocalAIProvider::Completion{std::move(text), false};
}

} // namespace

std::optional<LocalAIProvider> LocalAIProvider::fromEnvironment(std::optional<TaskProvider> family) {
    if (!family)
        family = defaultProvider();
    if (!family)
        return std::nullopt;
    const FamilyVariables variables = variablesOf(*family);
    LocalAIProvider provider;
    provider.provider = *family;
    provider.baseURL = ModelEnvironment::value(variables.baseURL).value_or(variables.defaultBaseURL);
    provider.model = ModelEnvironment::value("KELVRA_LOCAL_AI_MODEL")
                         .value_or(ModelEnvironment::value(variables.model).value_or(variables.defaultModel));
    provider.apiKey = ModelEnvironment::value(variables.key);
    return provider;
}

std::optional<TaskProvider> LocalAIProvider::defaultProvider() {
    if (const auto named = ModelEnvironment::value("KELVRA_LOCAL_AI_PROVIDER"))
        if (const auto family = familyNamed(*named); family && isAvailable(*family))
            return family;
    const auto available = availableProviders();
    if (available.empty())
        return std::nullopt;
    return available.front();
}

std::vector<TaskProvider> LocalAIProvider::availableProviders() {
    std::vector<TaskProvider> available;
    for (TaskProvider family : allTaskProviders)
        if (isAvailable(family))
            available.push_back(family);
    return available;
}

bool LocalAIProvider::isAvailable(TaskProvider family) {
    const FamilyVariables variables = variablesOf(family);
    return ModelEnvironment::isSetAndNotEmpty(variables.key) || ModelEnvironment::isSetAndNotEmpty(variables.baseURL) ||
           ModelEnvironment::truthy("KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY");
}

std::optional<QUrl> LocalAIProvider::endpoint(std::string_view path) const {
    std::string_view base = baseURL;
    while (base.ends_with('/'))
        base.remove_suffix(1);
    std::string text(base);
    if (!base.ends_with(path))
        text += path;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<std::string> LocalAIProvider::complete(std::string system, std::string user) const {
    if (provider == TaskProvider::anthropic)
        return completeAnthropic(std::move(system), std::move(user));
    return completeOpenAI(std::move(system), std::move(user));
}

QCoro::Task<LocalAIProvider::Completion> LocalAIProvider::completeDetailed(std::string system, std::string user) const {
    if (provider == TaskProvider::anthropic)
        return anthropicCompletion(completeAnthropic(std::move(system), std::move(user)));
    return completeOpenAIRouted(*this, std::move(system), std::move(user));
}

QCoro::Task<std::string> LocalAIProvider::chat(std::vector<AIChatMessage> messages) const {
    if (provider == TaskProvider::anthropic)
        return chatAnthropicRequest(*this, std::move(messages));
    return chatOpenAIRouted(*this, std::move(messages));
}

QCoro::Task<std::string> LocalAIProvider::completeOpenAI(std::string system, std::string user) const {
    return completionText(completeOpenAIRouted(*this, std::move(system), std::move(user)));
}

QCoro::Task<std::string> LocalAIProvider::completeAnthropic(std::string system, std::string user) const {
    return completeAnthropicRequest(*this, std::move(system), std::move(user));
}

} // namespace kelvra
