#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "crew-kit/CrewMCPServer.h"
#include "crew-kit/CrewTransport.h"

namespace kelvra::crew {
namespace {

using nlohmann::json;

// A backend standing in for the transport: answers "hello" as set and echoes operations.
class CrewMCPServerTest : public ::testing::Test {
protected:
    CrewMCPServer server(bool insideKelvra) {
        return CrewMCPServer(insideKelvra, [this](CrewOp op, const CrewArgs& args) -> std::optional<CrewResponse> {
            calls.emplace_back(op, args);
            if (!reachable)
                return std::nullopt;
            if (op == CrewOp::hello)
                return greeting;
            return CrewResponse{op != CrewOp::dismiss, "did " + std::string(CrewOps::rawValue(op)), {}, {}, {}, {}};
        });
    }
    static json reply(CrewMCPServer& server, const std::string& message) {
        const auto line = server.handle(message);
        EXPECT_TRUE(line) << message;
        EXPECT_EQ(line->find('\n'), std::string::npos);
        return json::parse(*line);
    }
    std::size_t hellos() const {
        return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.first == CrewOp::hello; });
    }

    bool reachable = true;
    CrewResponse greeting{true, "hi", true, "Ada", "worker", std::nullopt};
    std::vector<std::pair<CrewOp, CrewArgs>> calls;
};

struct ErrorRow {
    const char* name;
    std::string message;
    json id;
    int code;
    std::string text;
};

class CrewMCPServerErrors : public CrewMCPServerTest, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(CrewMCPServerErrors, AnswersWithTheJsonRpcError) {
    auto crew = server(true);
    const json expected{{"jsonrpc", "2.0"}, {"id", GetParam().id}, {"error", {{"code", GetParam().code}, {"message", GetParam().text}}}};
    EXPECT_EQ(reply(crew, GetParam().message), expected);
    EXPECT_TRUE(calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewMCPServerErrors,
    ::testing::Values(
        ErrorRow{"PlainText", "hello there", nullptr, -32700, "Parse error"},
        ErrorRow{"BareNumber", "42", nullptr, -32700, "Parse error"},
        ErrorRow{"Batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", nullptr, -32600, "Batch requests are not supported"},
        ErrorRow{"UnknownMethod", R"({"jsonrpc":"2.0","id":"a","method":"resources/list"})", "a", -32601, "Method not found: resources/list"},
        ErrorRow{"MissingMethod", R"({"jsonrpc":"2.0","id":3})", 3, -32601, "Method not found: "},
        ErrorRow{"ToolWithoutName", R"({"id":4,"method":"tools/call","params":{"name":7}})", 4, -32602, "tools/call requires a tool name"},
        ErrorRow{"UnknownTool", R"({"id":5,"method":"tools/call","params":{"name":"fly"}})", 5, -32602, "Unknown tool: fly"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CrewMCPServerTest, NotificationsAndBlankLinesGetNoReply) {
    auto crew = server(true);
    EXPECT_FALSE(crew.handle(R"({"jsonrpc":"2.0","method":"ping"})"));
    EXPECT_FALSE(crew.handle(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"send_message"}})"));
    EXPECT_TRUE(calls.empty());
    std::istringstream in("\n   \t\n{\"id\":null,\"method\":\"ping\",\"params\":[1]}\n");
    std::ostringstream out;
    crew.serve(in, out);
    EXPECT_EQ(out.str(), "{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":{}}\n");
}

TEST_F(CrewMCPServerTest, ProtocolVersionIsEchoedOnlyWhenSupported) {
    auto crew = server(true);
    EXPECT_EQ(reply(crew, R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})")["result"]["protocolVersion"], "2025-11-25");
    EXPECT_EQ(reply(crew, R"({"id":2,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})")["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(reply(crew, R"({"id":3,"method":"initialize"})")["result"]["protocolVersion"], "2025-06-18");
}

TEST_F(CrewMCPServerTest, RecognisedGreetingIsKeptAndItsAbsentInstructionsFallBack) {
    auto crew = server(false);
    const auto result = reply(crew, R"({"id":1,"method":"initialize","params":{}})")["result"];
    EXPECT_TRUE(result["instructions"].get<std::string>().starts_with("You are one of several agents"));
    EXPECT_EQ(result["serverInfo"], json({{"name", "kelvra-crew"}, {"title", "Kelvra Crew"}, {"version", "1.1.0"}}));
    EXPECT_EQ(reply(crew, R"({"id":2,"method":"tools/list"})")["result"]["tools"].size(), 8u);
    EXPECT_EQ(hellos(), 1u);
}

TEST_F(CrewMCPServerTest, UnrecognisedGreetingIsAskedAgainUntilRecognised) {
    greeting = CrewResponse{true, "no", false, {}, {}, {}};
    auto crew = server(true);
    EXPECT_EQ(reply(crew, R"({"id":1,"method":"tools/list"})")["result"]["tools"], json::array());
    greeting = CrewResponse{true, "yes", true, {}, {}, "Brief."};
    EXPECT_EQ(reply(crew, R"({"id":2,"method":"initialize"})")["result"]["instructions"], "Brief.");
    EXPECT_EQ(hellos(), 2u);
}

TEST_F(CrewMCPServerTest, UnreachableApplicationIsActiveOnlyInsideKelvra) {
    reachable = false;
    auto inside = server(true);
    auto outside = server(false);
    EXPECT_EQ(reply(inside, R"({"id":1,"method":"tools/list"})")["result"]["tools"].size(), 8u);
    EXPECT_EQ(reply(outside, R"({"id":1,"method":"tools/list"})")["result"]["tools"], json::array());
    const auto call = reply(inside, R"({"id":2,"method":"tools/call","params":{"name":"whoami"}})")["result"];
    EXPECT_EQ(call["isError"], true);
    EXPECT_EQ(call["content"][0]["text"], CrewTransport::unreachableText);
}

TEST_F(CrewMCPServerTest, ToolCallsMapToOperationsWithFlattenedArguments) {
    auto crew = server(false);
    // Carried out before any initialize, and with the schema left to the application.
    const auto result = reply(crew, R"({"id":7,"method":"tools/call","params":{"name":"read_agent","arguments":
        {"name":"Bo","lines":50,"whole":50.0,"half":2.5,"flag":true,"nested":{"a":"b"},"list":[1],"nothing":null}}})");
    EXPECT_EQ(result["result"], json({{"content", {{{"type", "text"}, {"text", "did read"}}}}, {"isError", false}}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, CrewOp::read);
    EXPECT_EQ(calls[0].second, (CrewArgs{{"name", "Bo"}, {"lines", "50"}, {"whole", "50"}, {"half", "2.5"}, {"flag", "true"}}));

    const auto refused = reply(crew, R"({"id":8,"method":"tools/call","params":{"name":"dismiss_agent","arguments":"x"}})");
    EXPECT_EQ(refused["result"]["isError"], true);
    EXPECT_EQ(calls.back(), (std::pair<CrewOp, CrewArgs>{CrewOp::dismiss, {}}));
}

TEST_F(CrewMCPServerTest, ToolNamesMapToTheirOperations) {
    const std::map<std::string, CrewOp> expected{
        {"whoami", CrewOp::whoami},       {"list_agents", CrewOp::list},         {"send_message", CrewOp::send},
        {"read_messages", CrewOp::inbox}, {"read_agent", CrewOp::read},          {"spawn_agent", CrewOp::spawn},
        {"interrupt_agent", CrewOp::interrupt}, {"dismiss_agent", CrewOp::dismiss}};
    EXPECT_EQ(CrewMCPServer::operations(), expected);
    for (const auto& tool : CrewMCPServer::toolDescriptors()) {
        EXPECT_EQ(tool.size(), 4u);
        EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false);
        EXPECT_EQ(tool["inputSchema"].contains("properties"), tool["inputSchema"].contains("required"));
    }
}

} // namespace
} // namespace kelvra::crew
