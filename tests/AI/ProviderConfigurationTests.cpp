#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <QUrl>

#include "AI/LocalAIProvider.h"
#include "AI/PromptImprover.h"
#include "Settings/AppSettings.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

using Environment = std::map<std::string, std::string>;

void setEnvironment(const Environment& variables) {
    for (const auto& [name, value] : variables)
        ::setenv(name.c_str(), value.c_str(), 1);
}

struct Made {
    std::string baseURL;
    std::string model;
    std::optional<std::string> apiKey;

    bool operator==(const Made&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Made& made) {
    return out << made.baseURL << " | " << made.model << " | " << made.apiKey.value_or("<no key>");
}

std::optional<Made> madeOf(const std::optional<LocalAIProvider>& provider) {
    if (!provider)
        return std::nullopt;
    return Made{provider->baseURL, provider->model, provider->apiKey};
}

// Each row runs in a process of its own, so the variables it sets are its alone.
struct SettingsRow {
    std::string name;
    AIBackend backend;
    std::string settingsKey;
    std::string settingsBaseURL;
    std::string settingsModel; // localAIModel or openAIPromptModel, after the backend
    Environment environment;
    std::optional<Made> expected;
};

class MakeProviderFromSettings : public testing::TestWithParam<SettingsRow> {};

TEST_P(MakeProviderFromSettings, ChoosesBaseModelAndKeyFromSettingsBeforeEnvironment) {
    const SettingsRow& row = GetParam();
    setEnvironment(row.environment);
    AppSettings settings;
    settings.aiBackend = row.backend;
    settings.openAIAPIKey = row.settingsKey;
    settings.openAIBaseURL = row.settingsBaseURL;
    (row.backend == AIBackend::local ? settings.localAIModel : settings.openAIPromptModel) = row.settingsModel;

    const auto provider = PromptImprover::makeProvider(settings);
    EXPECT_EQ(madeOf(provider), row.expected);
    EXPECT_EQ(PromptImprover::isConfigured(settings), row.expected.has_value());
    if (provider) {
        EXPECT_EQ(provider->provider, TaskProvider::openAI);
    }
}

constexpr const char* kOpenAI = LocalAIProvider::kOpenAIBaseURL;

INSTANTIATE_TEST_SUITE_P(
    Rows, MakeProviderFromSettings,
    testing::Values(
        SettingsRow{"OpenAINothingSet", AIBackend::openAI, "", "", "", {}, std::nullopt},
        SettingsRow{"OpenAIEnvironmentKeySetButEmpty", AIBackend::openAI, "", "", "", {{"OPENAI_API_KEY", ""}},
                    std::nullopt},
        SettingsRow{"OpenAIKeyOfOnlySpaces", AIBackend::openAI, "  \t ", "", "", {}, std::nullopt},
        SettingsRow{"OpenAISettingsKeyTrimmedAndPreferred", AIBackend::openAI, "  sk-settings \t", "", "gpt-4.1",
                    {{"OPENAI_API_KEY", "sk-environment"}}, Made{kOpenAI, "gpt-4.1", "sk-settings"}},
        SettingsRow{"OpenAIEnvironmentKeyUntrimmed", AIBackend::openAI, "", "", "", {{"OPENAI_API_KEY", " sk-env "}},
                    Made{kOpenAI, "gpt-5.6-terra", " sk-env "}},
        SettingsRow{"OpenAIModelOfSpacesIsDefault", AIBackend::openAI, "sk", "", "   ", {},
                    Made{kOpenAI, "gpt-5.6-terra", "sk"}},
        SettingsRow{"OpenAIIgnoresEveryBaseURL", AIBackend::openAI, "sk", "http://127.0.0.1:9/v1", "m",
                    {{"OPENAI_BASE_URL", "http://127.0.0.1:8/v1"}}, Made{kOpenAI, "m", "sk"}},
        SettingsRow{"LocalNothingSet", AIBackend::local, "sk", "", "", {{"OPENAI_API_KEY", "sk"}}, std::nullopt},
        SettingsRow{"LocalEnvironmentBaseSetButEmpty", AIBackend::local, "", "", "", {{"OPENAI_BASE_URL", ""}},
                    std::nullopt},
        SettingsRow{"LocalSettingsBeforeEnvironment", AIBackend::local, "", " http://127.0.0.1:1234/v1 ", " mine ",
                    {{"OPENAI_BASE_URL", "http://127.0.0.1:9/v1"}, {"KELVRA_LOCAL_AI_MODEL", "env-model"}},
                    Made{"http://127.0.0.1:1234/v1", "mine", std::nullopt}},
        SettingsRow{"LocalBaseAndModelFromEnvironment", AIBackend::local, "", "", "",
                    {{"OPENAI_BASE_URL", "http://127.0.0.1:9/v1"},
                     {"KELVRA_LOCAL_AI_MODEL", "kelvra-model"},
                     {"OPENAI_MODEL", "openai-model"},
                     {"OPENAI_API_KEY", "sk-env"}},
                    Made{"http://127.0.0.1:9/v1", "kelvra-model", "sk-env"}},
        SettingsRow{"LocalModelOverrideSetButEmpty", AIBackend::local, "", "http://h/v1", "",
                    {{"KELVRA_LOCAL_AI_MODEL", ""}, {"OPENAI_MODEL", "openai-model"}}, Made{"http://h/v1", "", std::nullopt}},
        SettingsRow{"LocalOpenAIModelThenDefault", AIBackend::local, "", "http://h/v1", "", {{"OPENAI_MODEL", "om"}},
                    Made{"http://h/v1", "om", std::nullopt}},
        SettingsRow{"LocalDefaultModel", AIBackend::local, "", "http://h/v1", "", {},
                    Made{"http://h/v1", "gpt-5.6-terra", std::nullopt}}),
    [](const auto& row) { return test::rowName(row); });

struct EnvironmentRow {
    std::string name;
    Environment environment;
    std::optional<TaskProvider> asked;
    std::optional<TaskProvider> expectedDefault;
    std::optional<TaskProvider> expectedFamily;
    std::optional<Made> expected;
};

class ProviderFromEnvironment : public testing::TestWithParam<EnvironmentRow> {};

TEST_P(ProviderFromEnvironment, FollowsTheVariablesOfTheChosenFamily) {
    const EnvironmentRow& row = GetParam();
    setEnvironment(row.environment);
    EXPECT_EQ(LocalAIProvider::defaultProvider(), row.expectedDefault);
    const auto provider = LocalAIProvider::fromEnvironment(row.asked);
    EXPECT_EQ(madeOf(provider), row.expected);
    if (provider) {
        EXPECT_EQ(std::optional(provider->provider), row.expectedFamily);
    }
}

constexpr auto kAnthropicFamily = TaskProvider::anthropic;
constexpr auto kOpenAIFamily = TaskProvider::openAI;
constexpr const char* kAnthropic = LocalAIProvider::kAnthropicBaseURL;

INSTANTIATE_TEST_SUITE_P(
    Rows, ProviderFromEnvironment,
    testing::Values(
        EnvironmentRow{"NothingSet", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        EnvironmentRow{"OnlySetButEmptyVariables",
                       {{"OPENAI_API_KEY", ""}, {"ANTHROPIC_BASE_URL", ""}},
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt},
        EnvironmentRow{"ClaudeCapitalisedWithAnthropicKey",
                       {{"KELVRA_LOCAL_AI_PROVIDER", "Claude"}, {"ANTHROPIC_API_KEY", "sk-ant"}, {"OPENAI_API_KEY", "sk"}},
                       std::nullopt,
                       kAnthropicFamily,
                       kAnthropicFamily,
                       Made{kAnthropic, "claude-3-5-haiku-latest", "sk-ant"}},
        EnvironmentRow{"ClaudeWithOnlyOpenAIKey",
                       {{"KELVRA_LOCAL_AI_PROVIDER", "Claude"}, {"OPENAI_API_KEY", "sk"}},
                       std::nullopt,
                       kOpenAIFamily,
                       kOpenAIFamily,
                       Made{kOpenAI, "gpt-4o-mini", "sk"}},
        EnvironmentRow{"UnknownFamilyNothingSet",
                       {{"KELVRA_LOCAL_AI_PROVIDER", "gemini"}},
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt},
        EnvironmentRow{"OpenAICompatibleSpelling",
                       {{"KELVRA_LOCAL_AI_PROVIDER", "OpenAI_Compatible"},
                        {"ANTHROPIC_API_KEY", "a"},
                        {"OPENAI_BASE_URL", "http://127.0.0.1:5/v1"}},
                       std::nullopt,
                       kOpenAIFamily,
                       kOpenAIFamily,
                       Made{"http://127.0.0.1:5/v1", "gpt-4o-mini", std::nullopt}},
        EnvironmentRow{"OnlyAnthropicAvailable",
                       {{"ANTHROPIC_BASE_URL", "http://127.0.0.1:7"}, {"ANTHROPIC_MODEL", "claude-x"}},
                       std::nullopt,
                       kAnthropicFamily,
                       kAnthropicFamily,
                       Made{"http://127.0.0.1:7", "claude-x", std::nullopt}},
        EnvironmentRow{"ModelOverrideBeforeFamilyModel",
                       {{"ANTHROPIC_API_KEY", "a"}, {"ANTHROPIC_MODEL", "claude-x"}, {"KELVRA_LOCAL_AI_MODEL", "over"}},
                       std::nullopt,
                       kAnthropicFamily,
                       kAnthropicFamily,
                       Made{kAnthropic, "over", "a"}},
        EnvironmentRow{"AllowEmptyKeyYesInCapitals",
                       {{"KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", "YES"}},
                       std::nullopt,
                       kOpenAIFamily,
                       kOpenAIFamily,
                       Made{kOpenAI, "gpt-4o-mini", std::nullopt}},
        EnvironmentRow{"AllowEmptyKeyTwoIsNotTrue",
                       {{"KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", "2"}},
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt},
        EnvironmentRow{"AllowEmptyKeyYIsNotTrue",
                       {{"KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", "y"}},
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt},
        EnvironmentRow{"AskedFamilyBuiltThoughUnavailable",
                       {{"OPENAI_API_KEY", "sk"}, {"ANTHROPIC_API_KEY", ""}},
                       kAnthropicFamily,
                       kOpenAIFamily,
                       kAnthropicFamily,
                       Made{kAnthropic, "claude-3-5-haiku-latest", ""}}),
    [](const auto& row) { return test::rowName(row); });

TEST(ProviderAvailability, TrueWordsOfTheAllowEmptyKeyVariable) {
    for (const char* word : {"1", "true", "TRUE", "Yes", "on", "On"}) {
        ::setenv("KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", word, 1);
        EXPECT_EQ(LocalAIProvider::availableProviders(),
                  (std::vector<TaskProvider>{TaskProvider::openAI, TaskProvider::anthropic}))
            << word;
    }
    for (const char* word : {"", "0", "false", "no", "off", "y", "2", " yes", "yes "}) {
        ::setenv("KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", word, 1);
        EXPECT_TRUE(LocalAIProvider::availableProviders().empty()) << '"' << word << '"';
    }
}

TEST(ProviderAvailability, EnvironmentIsReadAtEachCall) {
    AppSettings settings;
    settings.aiBackend = AIBackend::local;
    EXPECT_FALSE(PromptImprover::makeProvider(settings));
    ::setenv("OPENAI_BASE_URL", "http://127.0.0.1:4/v1", 1);
    ASSERT_TRUE(PromptImprover::makeProvider(settings));
    EXPECT_EQ(PromptImprover::makeProvider(settings)->baseURL, "http://127.0.0.1:4/v1");
    ::unsetenv("OPENAI_BASE_URL");
    EXPECT_FALSE(PromptImprover::makeProvider(settings));
}

struct EndpointRow {
    std::string name;
    std::string baseURL;
    std::string path;
    std::optional<std::string> expected;
};

class ProviderEndpoint : public testing::TestWithParam<EndpointRow> {};

TEST_P(ProviderEndpoint, JoinsBaseAndPath) {
    const EndpointRow& row = GetParam();
    LocalAIProvider provider;
    provider.baseURL = row.baseURL;
    const auto url = provider.endpoint(row.path);
    EXPECT_EQ(url ? std::optional(url->toString().toStdString()) : std::nullopt, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProviderEndpoint,
    testing::Values(
        EndpointRow{"PlainBase", "https://api.example.com/v1", "/chat/completions",
                    "https://api.example.com/v1/chat/completions"},
        EndpointRow{"ThreeTrailingSlashes", "http://127.0.0.1:8080/v1///", "/chat/completions",
                    "http://127.0.0.1:8080/v1/chat/completions"},
        EndpointRow{"AlreadyTheEndpoint", "http://127.0.0.1:8080/v1/chat/completions", "/chat/completions",
                    "http://127.0.0.1:8080/v1/chat/completions"},
        EndpointRow{"AlreadyTheEndpointWithSlash", "http://h/v1/messages/", "/v1/messages", "http://h/v1/messages"},
        EndpointRow{"AnthropicBaseWithoutPath", "https://api.example.com", "/v1/messages",
                    "https://api.example.com/v1/messages"},
        EndpointRow{"NotAURL", "not a url", "/chat/completions", std::nullopt},
        EndpointRow{"Empty", "", "/chat/completions", std::nullopt},
        EndpointRow{"HostAndPortWithoutScheme", "localhost:8080", "/chat/completions", std::nullopt},
        EndpointRow{"BadPort", "http://127.0.0.1:99999/v1", "/chat/completions", std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
