#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QNetworkProxy>
#include <nlohmann/json.hpp>

#include "AI/LocalAIProvider.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

using test::LoopbackHttpServer;
using Json = nlohmann::json;
using Role = AIChatMessage::Role;

Json openAIReply(const Json& content) {
    return {{"id", "c1"}, {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}};
}

Json anthropicReply(const Json& blocks) {
    return {{"id", "m1"}, {"type", "message"}, {"content", blocks}};
}

LocalAIProvider providerAt(TaskProvider family, std::string baseURL, std::string model,
                           std::optional<std::string> key) {
    return {family, std::move(baseURL), std::move(model), std::move(key)};
}

// One request in each dialect and of each kind, as the service receives it.
struct ShapeRow {
    std::string name;
    TaskProvider family;
    std::string baseSuffix; // appended to the server's base URL
    std::string model;
    std::optional<std::string> key;
    bool chat;
    std::vector<AIChatMessage> messages; // chat; for one-shot: the system and the user text
    Json reply;
    std::string expectedPath;
    std::vector<std::pair<std::string, std::optional<std::string>>> expectedHeaders;
    Json expectedBody;
    std::string expectedText;
};

class ModelRequestShape : public testing::TestWithParam<ShapeRow> {};

TEST_P(ModelRequestShape, SendsPathHeadersAndBodyOfItsDialect) {
    const ShapeRow& row = GetParam();
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Response::json(row.reply));
    const LocalAIProvider provider = providerAt(row.family, server.baseURL() + row.baseSuffix, row.model, row.key);

    const auto outcome = row.chat ? test::awaitOutcome(provider.chat(row.messages))
                                  : test::awaitOutcome(provider.complete(row.messages[0].content,
                                                                         row.messages[1].content));
    ASSERT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.value, row.expectedText);

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, row.expectedPath);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    for (const auto& [name, value] : row.expectedHeaders)
        EXPECT_EQ(request.header(name), value) << name;
    EXPECT_EQ(request.json(), row.expectedBody);
}

const std::vector<AIChatMessage> kConversation{{Role::system, "Be brief."},
                                               {Role::user, "Hi"},
                                               {Role::assistant, "Hello."},
                                               {Role::system, "Answer in French."},
                                               {Role::user, "Thanks"}};

Json openAIMessages(const std::vector<AIChatMessage>& messages) {
    Json wire = Json::array();
    for (const auto& message : messages)
        wire.push_back({{"role", AIChatMessage::rawValue(message.role)}, {"content", message.content}});
    return wire;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelRequestShape,
    testing::Values(
        ShapeRow{"OpenAIOneShot", TaskProvider::openAI, "/v1/", "gpt-4o-mini", "sk-test", false,
                 {{Role::system, ""}, {Role::user, "Write it"}}, openAIReply("Done"), "/v1/chat/completions",
                 {{"Authorization", "Bearer sk-test"}},
                 {{"model", "gpt-4o-mini"},
                  {"messages", {{{"role", "system"}, {"content", ""}}, {{"role", "user"}, {"content", "Write it"}}}},
                  {"temperature", 0.2}},
                 "Done"},
        ShapeRow{"OpenAIOneShotEmptyKeyAndEmptyReply", TaskProvider::openAI, "/v1/chat/completions", "o3-mini", "",
                 false, {{Role::system, "S"}, {Role::user, "U"}}, openAIReply(""), "/v1/chat/completions",
                 {{"Authorization", std::nullopt}},
                 {{"model", "o3-mini"},
                  {"messages", {{{"role", "system"}, {"content", "S"}}, {{"role", "user"}, {"content", "U"}}}}},
                 ""},
        ShapeRow{"OpenAIChatRolesInOrder", TaskProvider::openAI, "", "GPT-5", std::nullopt, true, kConversation,
                 openAIReply(" Bonjour \n"), "/chat/completions", {{"Authorization", std::nullopt}},
                 {{"model", "GPT-5"},
                  {"messages", openAIMessages(kConversation)},
                  {"reasoning_effort", "low"},
                  {"verbosity", "low"}},
                 " Bonjour \n"},
        ShapeRow{"AnthropicOneShot", TaskProvider::anthropic, "", "claude-x", "sk-ant", false,
                 {{Role::system, ""}, {Role::user, "Write it"}},
                 anthropicReply({{{"type", "text"}, {"text", "Part one, "}},
                                 {{"type", "tool_use"}, {"id", "t"}, {"name", "n"}, {"input", Json::object()}},
                                 {{"type", "text"}, {"text", "part two"}},
                                 {{"type", "text"}}}),
                 "/v1/messages", {{"x-api-key", "sk-ant"}, {"anthropic-version", "2023-06-01"}, {"Authorization", std::nullopt}},
                 {{"model", "claude-x"},
                  {"max_tokens", 4096},
                  {"system", ""},
                  {"messages", {{{"role", "user"}, {"content", "Write it"}}}}},
                 "Part one, part two"},
        ShapeRow{"AnthropicChatSystemsJoined", TaskProvider::anthropic, "/v1/messages", "claude-x", std::nullopt, true,
                 kConversation, anthropicReply({{{"type", "text"}, {"text", "Merci"}}}), "/v1/messages",
                 {{"x-api-key", std::nullopt}, {"anthropic-version", "2023-06-01"}},
                 {{"model", "claude-x"},
                  {"max_tokens", 4096},
                  {"system", "Be brief.\n\nAnswer in French."},
                  {"messages",
                   {{{"role", "user"}, {"content", "Hi"}},
                    {{"role", "assistant"}, {"content", "Hello."}},
                    {{"role", "user"}, {"content", "Thanks"}}}}},
                 "Merci"},
        ShapeRow{"AnthropicChatWithoutSystem", TaskProvider::anthropic, "", "claude-x", "k", true,
                 {{Role::user, "A"}, {Role::user, "B"}}, anthropicReply({{{"type", "text"}, {"text", "C"}}}),
                 "/v1/messages", {{"x-api-key", "k"}},
                 {{"model", "claude-x"},
                  {"max_tokens", 4096},
                  {"messages", {{{"role", "user"}, {"content", "A"}}, {{"role", "user"}, {"content", "B"}}}}},
                 "C"}),
    [](const auto& row) { return test::rowName(row); });

// Every failure a caller can show, with the text it shows.
struct RequestFailureRow {
    std::string name;
    TaskProvider family;
    bool chat;
    std::optional<std::string> baseURL; // instead of the server's
    std::optional<LoopbackHttpServer::Response> response;
    std::string expectedError;
};

constexpr const char* kClosedPort = "<closed port>";

class ModelRequestFailure : public testing::TestWithParam<RequestFailureRow> {};

TEST_P(ModelRequestFailure, ThrowsTheTextUsersSee) {
    const RequestFailureRow& row = GetParam();
    LoopbackHttpServer server;
    if (row.response)
        server.enqueue(*row.response);
    std::string base = row.baseURL.value_or(server.baseURL());
    if (base == kClosedPort)
        base = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort());
    const LocalAIProvider provider = providerAt(row.family, base, "m", "k");
    const auto outcome = row.chat ? test::awaitOutcome(provider.chat({{Role::user, "Hi"}}))
                                  : test::awaitOutcome(provider.complete("S", "U"));
    EXPECT_EQ(outcome.value, std::nullopt);
    EXPECT_EQ(outcome.error, row.expectedError);
    EXPECT_EQ(server.requests().size(), row.response ? 1u : 0u);
}

using Response = LoopbackHttpServer::Response;
const std::string kHtml = "<html><body>" + std::string(600, 'x') + "</body></html>";

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelRequestFailure,
    testing::Values(
        RequestFailureRow{"OpenAIBaseDoesNotParse", TaskProvider::openAI, false, "not a url", std::nullopt,
                   "Invalid OPENAI_BASE_URL"},
        RequestFailureRow{"AnthropicBaseDoesNotParse", TaskProvider::anthropic, true, "::", std::nullopt,
                   "Invalid ANTHROPIC_BASE_URL"},
        RequestFailureRow{"HttpErrorWithMessage", TaskProvider::openAI, false, std::nullopt,
                   Response::json({{"error", {{"message", "Incorrect API key provided."}, {"type", "auth"}}}}, 401),
                   "Incorrect API key provided."},
        RequestFailureRow{"AnthropicHttpErrorWithMessage", TaskProvider::anthropic, false, std::nullopt,
                   Response::json({{"type", "error"}, {"error", {{"type", "overloaded_error"}, {"message", "Overloaded"}}}},
                                  529),
                   "Overloaded"},
        RequestFailureRow{"HttpErrorWithoutMessageCutAt500Bytes", TaskProvider::openAI, true, std::nullopt,
                   Response::text(kHtml, 502, "text/html"), "HTTP 502: " + kHtml.substr(0, 500)},
        RequestFailureRow{"HttpErrorWhoseErrorIsText", TaskProvider::anthropic, false, std::nullopt,
                   Response::json({{"error", "quota"}}, 429), R"(HTTP 429: {"error":"quota"})"},
        RequestFailureRow{"OpenAIContentNull", TaskProvider::openAI, false, std::nullopt, Response::json(openAIReply(nullptr)),
                   "Unexpected OpenAI response shape"},
        RequestFailureRow{"OpenAINoChoices", TaskProvider::openAI, true, std::nullopt,
                   Response::json({{"choices", Json::array()}}), "Unexpected OpenAI response shape"},
        RequestFailureRow{"AnthropicNoContent", TaskProvider::anthropic, false, std::nullopt,
                   Response::json({{"completion", "x"}}), "Unexpected Anthropic response shape"},
        RequestFailureRow{"OpenAIChatReplyBlank", TaskProvider::openAI, true, std::nullopt,
                   Response::json(openAIReply(" \n\t")), "Empty model reply"},
        RequestFailureRow{"AnthropicChatReplyEmpty", TaskProvider::anthropic, true, std::nullopt,
                   Response::json(anthropicReply(Json::array())), "Empty model reply"},
        RequestFailureRow{"RefusedConnection", TaskProvider::openAI, false, kClosedPort, std::nullopt, "Connection refused"}),
    [](const auto& row) { return test::rowName(row); });

TEST(ModelRequestFailureBody, ReplyThatIsNotJsonFailsWithTheParsersError) {
    LoopbackHttpServer server;
    server.enqueue(LoopbackHttpServer::Response::text("plain words", 200));
    const auto outcome = test::awaitOutcome(providerAt(TaskProvider::openAI, server.baseURL(), "m", "k").complete("S", "U"));
    EXPECT_EQ(outcome.value, std::nullopt);
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->find("parse error"), std::string::npos) << *outcome.error;
}

// What leaves this machine for a host over plain http, seen through the server acting as the
// network's proxy: the key stays home unless the host is this machine.
struct KeyTravelRow {
    std::string name;
    TaskProvider family;
    std::string baseURL; // "<server>" stands for the server's own address
    std::string keyHeader;
    bool keySent;
};

class ModelKeyTravel : public testing::TestWithParam<KeyTravelRow> {};

TEST_P(ModelKeyTravel, PlainHttpCarriesTheKeyOnlyToLoopback) {
    const KeyTravelRow& row = GetParam();
    LoopbackHttpServer server;
    server.setHandler([&](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response::json(row.family == TaskProvider::openAI
                                                      ? openAIReply("ok")
                                                      : anthropicReply({{{"type", "text"}, {"text", "ok"}}}));
    });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server.port()));
    const std::string base = row.baseURL == "<server>" ? server.baseURL() : row.baseURL;

    const auto outcome = test::awaitOutcome(providerAt(row.family, base, "m", "sk-secret").complete("S", "U"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    ASSERT_EQ(outcome.error, std::nullopt);
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().front();
    if (row.baseURL != "<server>") {
        EXPECT_TRUE(request.target.starts_with(row.baseURL)) << request.target;
    }
    const auto sent = request.header(row.keyHeader);
    EXPECT_EQ(sent.has_value(), row.keySent);
    for (const auto& [name, value] : request.headers)
        EXPECT_EQ(value.find("sk-secret") != std::string::npos, row.keySent && name == row.keyHeader) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelKeyTravel,
    testing::Values(KeyTravelRow{"OpenAIToLoopback", TaskProvider::openAI, "<server>", "authorization", true},
                    KeyTravelRow{"AnthropicToLoopback", TaskProvider::anthropic, "<server>", "x-api-key", true},
                    KeyTravelRow{"OpenAIToRemoteHost", TaskProvider::openAI, "http://models.example.test:8000/v1",
                                 "authorization", false},
                    KeyTravelRow{"OpenAIToLanAddress", TaskProvider::openAI, "http://10.1.2.3/v1", "authorization",
                                 false},
                    KeyTravelRow{"AnthropicToRemoteHost", TaskProvider::anthropic, "http://claude.example.test",
                                 "x-api-key", false}),
    [](const auto& row) { return test::rowName(row); });

TEST(ModelRequestConcurrency, RequestsOfOneProviderRunSideBySide) {
    LoopbackHttpServer server;
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::json(openAIReply("re: " + request.json()["messages"][1]["content"].get<std::string>()));
    });
    const LocalAIProvider provider = providerAt(TaskProvider::openAI, server.baseURL(), "m", "k");
    auto first = provider.complete("S", "one");
    auto second = provider.complete("S", "two");
    EXPECT_EQ(test::awaitOutcome(std::move(second)).value, "re: two");
    EXPECT_EQ(test::awaitOutcome(std::move(first)).value, "re: one");
}

} // namespace
} // namespace kelvra
