#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QUrl>
#include <nlohmann/json.hpp>

#include "AI/AIChatMessage.h"
#include "AI/ModelKeyPolicy.h"
#include "AI/ModelPayload.h"
#include "AI/ModelReply.h"
#include "AI/ProviderError.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

struct FamilyRow {
    std::string name;
    std::string model;
    std::string family;
    bool matches;
};

class ModelFamilyMatch : public testing::TestWithParam<FamilyRow> {};

TEST_P(ModelFamilyMatch, PrefixFollowedByNothingDashOrDot) {
    EXPECT_EQ(ModelPayload::matchesFamily(GetParam().model, GetParam().family), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Rows, ModelFamilyMatch,
                         testing::Values(FamilyRow{"Exact", "gpt-5", "gpt-5", true},
                                         FamilyRow{"CapitalsAndSpaces", " \tGPT-5  ", "gpt-5", true},
                                         FamilyRow{"DotVersion", "gpt-5.6-terra", "gpt-5", true},
                                         FamilyRow{"DashVariant", "gpt-5-mini", "gpt-5", true},
                                         FamilyRow{"O1Preview", "o1-preview", "o1", true},
                                         FamilyRow{"O3Mini", "o3-mini", "o3", true},
                                         FamilyRow{"LongerNumber", "gpt-50", "gpt-5", false},
                                         FamilyRow{"OtherFamily", "gpt-4o", "gpt-5", false},
                                         FamilyRow{"LetterAfterFamily", "o1pro", "o1", false},
                                         FamilyRow{"LineBreakIsNotTrimmed", "gpt-5\n", "gpt-5", false}),
                         [](const auto& row) { return test::rowName(row); });

// The model-family rules of every chat-completions body: temperature only for models that do
// not reason, the GPT-5 tuning only for that family.
struct TuningRow {
    std::string name;
    std::string model;
    std::optional<double> completionTemperature;
    std::optional<double> chatTemperature;
    bool gpt5Tuning;
};

class ModelFamilyRules : public testing::TestWithParam<TuningRow> {};

TEST_P(ModelFamilyRules, ShapeOneShotAndChatBodies) {
    const TuningRow& row = GetParam();
    const auto oneShot = ModelPayload::openAICompletionPayload(row.model, "s", "u");
    const auto chat = ModelPayload::openAIChatPayload(row.model, {{AIChatMessage::Role::user, "u"}},
                                                      ModelPayload::kChatTemperature);
    for (const auto& [body, temperature] : {std::pair{oneShot, row.completionTemperature},
                                            std::pair{chat, row.chatTemperature}}) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(body.contains("temperature"), temperature.has_value());
        if (temperature) {
            EXPECT_EQ(body["temperature"].get<double>(), *temperature);
        }
        EXPECT_EQ(body.value("reasoning_effort", ""), row.gpt5Tuning ? "low" : "");
        EXPECT_EQ(body.value("verbosity", ""), row.gpt5Tuning ? "low" : "");
        EXPECT_EQ(body["model"], row.model);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ModelFamilyRules,
                         testing::Values(TuningRow{"Gpt4oMini", "gpt-4o-mini", 0.2, 0.3, false},
                                         TuningRow{"Gpt5CapitalsWithSpaces", " GPT-5 ", std::nullopt, std::nullopt, true},
                                         TuningRow{"Gpt5Terra", "gpt-5.6-terra", std::nullopt, std::nullopt, true},
                                         TuningRow{"O1Preview", "o1-preview", std::nullopt, std::nullopt, false},
                                         TuningRow{"O3Mini", "o3-mini", std::nullopt, std::nullopt, false},
                                         TuningRow{"O4", "o4", std::nullopt, std::nullopt, false},
                                         TuningRow{"Gpt50IsNoFamily", "gpt-50", 0.2, 0.3, false},
                                         TuningRow{"LocalModel", "llama3", 0.2, 0.3, false}),
                         [](const auto& row) { return test::rowName(row); });

struct ErrorBodyRow {
    std::string name;
    std::string body;
    std::optional<std::string> expected;
};

class ApiErrorMessage : public testing::TestWithParam<ErrorBodyRow> {};

TEST_P(ApiErrorMessage, ReadsTheErrorObjectsMessage) {
    EXPECT_EQ(ModelReply::apiErrorMessage(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ApiErrorMessage,
    testing::Values(ErrorBodyRow{"ErrorObjectWithMessage", R"({"error":{"message":"Bad key","type":"auth"}})", "Bad key"},
                    ErrorBodyRow{"ErrorIsText", R"({"error":"Bad key"})", std::nullopt},
                    ErrorBodyRow{"EmptyMessage", R"({"error":{"message":""}})", std::nullopt},
                    ErrorBodyRow{"MessageNotText", R"({"error":{"message":42}})", std::nullopt},
                    ErrorBodyRow{"NoErrorObject", R"({"message":"Bad key"})", std::nullopt},
                    ErrorBodyRow{"NotJSON", "<html>Bad Gateway</html>", std::nullopt},
                    ErrorBodyRow{"ArrayBody", R"([{"error":{"message":"x"}}])", std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

TEST(AIChatMessageJson, DecodesTheThreeRolesAndRefusesAnyOther) {
    for (const auto role : {AIChatMessage::Role::system, AIChatMessage::Role::user, AIChatMessage::Role::assistant}) {
        const AIChatMessage message{role, "text"};
        EXPECT_EQ(AIChatMessage::fromJson(nlohmann::json::parse(message.toJson().dump())), message);
    }
    EXPECT_EQ(AIChatMessage::fromJson({{"role", "tool"}, {"content", "x"}}), std::nullopt);
    EXPECT_EQ(AIChatMessage::fromJson({{"role", "User"}, {"content", "x"}}), std::nullopt);
    EXPECT_EQ(AIChatMessage::fromJson({{"role", "user"}}), std::nullopt);
}

TEST(ProviderErrorText, NotConfiguredNamesBothKeysAndTheEnvironmentFile) {
    const ProviderError error = ProviderError::notConfigured();
    EXPECT_EQ(error.kind(), ProviderError::Kind::notConfigured);
    EXPECT_STREQ(error.what(), "No local AI provider configured. Set OPENAI_API_KEY or ANTHROPIC_API_KEY (or a "
                               "*_BASE_URL for a local server) in your environment or ~/.kelvra-ide/.env.local.");
    EXPECT_STREQ(ProviderError::badResponse("Shown as is").what(), "Shown as is");
}

struct KeyPolicyRow {
    std::string name;
    std::string url;
    bool maySend;
};

class KeyDestination : public testing::TestWithParam<KeyPolicyRow> {};

TEST_P(KeyDestination, KeyTravelsOnlyEncryptedOrToThisMachine) {
    EXPECT_EQ(ModelKeyPolicy::maySendKey(QUrl(QString::fromStdString(GetParam().url))), GetParam().maySend);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyDestination,
                         testing::Values(KeyPolicyRow{"HttpsAnyHost", "https://api.example.com/v1", true},
                                         KeyPolicyRow{"HttpsCapitalScheme", "HTTPS://api.example.com/v1", true},
                                         KeyPolicyRow{"HttpLoopbackV4", "http://127.0.0.1:8080/v1", true},
                                         KeyPolicyRow{"HttpOtherLoopbackV4", "http://127.8.9.10/v1", true},
                                         KeyPolicyRow{"HttpLoopbackV6", "http://[::1]:8080/v1", true},
                                         KeyPolicyRow{"HttpLocalhostAnyCase", "http://LocalHost:11434/v1", true},
                                         KeyPolicyRow{"HttpLanAddress", "http://192.168.1.20:8080/v1", false},
                                         KeyPolicyRow{"HttpRemoteHost", "http://api.example.com/v1", false},
                                         KeyPolicyRow{"HttpLocalhostLookalike", "http://localhost.example.com/v1", false},
                                         KeyPolicyRow{"HttpLoopbackLookalike", "http://127.0.0.1.example.com/v1", false},
                                         KeyPolicyRow{"OtherScheme", "ftp://127.0.0.1/v1", false}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
