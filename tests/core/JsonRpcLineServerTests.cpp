#include "core/JsonRpcLineServer.h"

#include <nlohmann/json.hpp>

#include "core/JsonRpcError.h"
#include "support/ReadsStreamBuf.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

using namespace kelvra;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// A server with a method of each kind a tool has: one that answers, one that refuses with a
// JSON-RPC error, one that fails.
JsonRpcLineServer testServer(JsonRpcLineServer::ReplyForm form, std::vector<std::string>* calls = nullptr) {
    JsonRpcLineServer server(form);
    server.addMethod("ping", [calls](const json&) {
        if (calls)
            calls->push_back("ping");
        return ordered_json::object();
    });
    server.addMethod("echo", [](const json& params) { return ordered_json{{"z", 1}, {"params", params}}; });
    server.addMethod("refuses", [](const json&) -> ordered_json {
        throw JsonRpcError(JsonRpcError::invalidParams, "Unknown tool: fly");
    });
    server.addMethod("throws", [calls](const json&) -> ordered_json {
        if (calls)
            calls->push_back("throws");
        throw std::runtime_error("disk on fire");
    });
    return server;
}

std::string serve(JsonRpcLineServer& server, std::vector<std::string> reads) {
    test::ReadsStreamBuf input(std::move(reads));
    std::istream in(&input);
    std::ostringstream out;
    server.serve(in, out);
    return out.str();
}

std::string parseError(const std::string& message = "Parse error") {
    return R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":")" + message + "\"}}\n";
}

std::string nested(std::size_t depth) {
    return R"({"id":1,"method":"echo","params":{"a":)" + std::string(depth - 2, '[') +
           std::string(depth - 2, ']') + "}}";
}

const std::size_t kLimit = JsonRpcLineServer::defaultLimits.lineBytes;

struct LineCase {
    const char* name;
    std::function<std::vector<std::string>()> reads;
    std::string replies;
};

// Rows are shown by name: some hold megabytes.
void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.name;
}

class BadLines : public ::testing::TestWithParam<LineCase> {};

// After each case comes a request on a last line without its line feed: it must be answered.
TEST_P(BadLines, AreAnsweredAndTheNextRequestIsServed) {
    auto server = testServer(JsonRpcLineServer::ReplyForm::asBuilt);
    auto reads = GetParam().reads();
    reads.push_back("\n{\"jsonrpc\":\"2.0\",\"id\":\"next\",\"method\":\"ping\"}");
    EXPECT_EQ(serve(server, std::move(reads)), GetParam().replies +
                                                   R"({"jsonrpc":"2.0","id":"next","result":{}})"
                                                   "\n");
}

std::function<std::vector<std::string>()> line(std::string text) {
    return [text] { return std::vector<std::string>{text + "\n"}; };
}

INSTANTIATE_TEST_SUITE_P(
    JsonRpcLineServer, BadLines,
    ::testing::Values(
        LineCase{"NotJson", line("hello there"), parseError()},
        LineCase{"UnfinishedObject", line(R"({"id":1,"method":)"), parseError()},
        LineCase{"BareNumber", line("42"), parseError()},
        LineCase{"BareString", line(R"("ping")"), parseError()},
        LineCase{
            "Batch", line(R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Batch requests are not supported"}})"
            "\n"},
        LineCase{"OtherJsonRpcVersionIsServedAsBothToolsAlwaysHave",
                 line(R"({"jsonrpc":"1.0","id":2,"method":"ping"})"),
                 R"({"jsonrpc":"2.0","id":2,"result":{}})"
                 "\n"},
        LineCase{
            "UnknownMethod", line(R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})"),
            R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: resources/list"}})"
            "\n"},
        LineCase{"MethodNotAString", line(R"({"id":4,"method":7})"),
                 R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found: "}})"
                 "\n"},
        LineCase{"HandlerRefuses", line(R"({"id":5,"method":"refuses"})"),
                 R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Unknown tool: fly"}})"
                 "\n"},
        LineCase{"HandlerThrows", line(R"({"id":{"k":[1]},"method":"throws"})"),
                 R"({"jsonrpc":"2.0","id":{"k":[1]},"error":{"code":-32603,"message":"Internal error"}})"
                 "\n"},
        LineCase{"NotificationIsNeitherRunNorAnswered", line(R"({"jsonrpc":"2.0","method":"throws"})"), ""},
        LineCase{
            "Nested200000Deep",
            line("{\"id\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"method\":\"ping\"}"),
            parseError()},
        LineCase{"NestedOnePastTheLimit", line(nested(JsonRpcLineServer::defaultLimits.nestingDepth + 1)),
                 parseError()},
        LineCase{"NestedToTheLimit", line(nested(JsonRpcLineServer::defaultLimits.nestingDepth)),
                 R"({"jsonrpc":"2.0","id":1,"result":{"z":1,"params":{"a":)" +
                     std::string(JsonRpcLineServer::defaultLimits.nestingDepth - 2, '[') +
                     std::string(JsonRpcLineServer::defaultLimits.nestingDepth - 2, ']') + "}}}\n"},
        LineCase{"BracketsInsideStringsDoNotNest",
                 line(R"({"id":"\")" + std::string(100000, '[') + R"(","method":"ping"})"),
                 R"({"jsonrpc":"2.0","id":"\")" + std::string(100000, '[') +
                     R"(","result":{}})"
                     "\n"},
        LineCase{"Line64MiBInPieces",
                 [] {
                     std::vector<std::string> reads(64, std::string(1 << 20, '['));
                     reads.push_back("]\n");
                     return reads;
                 },
                 parseError("Parse error: message longer than " + std::to_string(kLimit) + " bytes")},
        LineCase{"LineOfExactlyTheLimit",
                 [] {
                     const std::string request = R"({"id":6,"method":"ping"})";
                     return std::vector<std::string>{request + std::string(kLimit - request.size(), ' ') +
                                                     "\n"};
                 },
                 R"({"jsonrpc":"2.0","id":6,"result":{}})"
                 "\n"},
        LineCase{"LineOneByteOverTheLimit",
                 [] {
                     const std::string request = R"({"id":6,"method":"ping"})";
                     return std::vector<std::string>{request + std::string(kLimit + 1 - request.size(), ' ') +
                                                     "\n"};
                 },
                 parseError("Parse error: message longer than " + std::to_string(kLimit) + " bytes")},
        LineCase{"LineSplitAcrossReads",
                 [] {
                     return std::vector<std::string>{R"({"id":7,"met)", "hod\":\"pi", "ng\"}", "\n"};
                 },
                 R"({"jsonrpc":"2.0","id":7,"result":{}})"
                 "\n"},
        LineCase{"TwoMessagesInOneRead",
                 line(R"({"id":8,"method":"ping"})"
                      "\n"
                      R"({"id":9,"method":"ping"})"),
                 R"({"jsonrpc":"2.0","id":8,"result":{}})"
                 "\n"
                 R"({"jsonrpc":"2.0","id":9,"result":{}})"
                 "\n"},
        LineCase{"BlankLinesOfAsciiAndUnicodeSpace", line("\n \t\r\n\xE3\x80\x80\xC2\xA0"), ""},
        LineCase{"CrLfAndSurroundingSpace", line(" \xC2\xA0{\"id\":10,\"method\":\"ping\"} \r"),
                 R"({"jsonrpc":"2.0","id":10,"result":{}})"
                 "\n"},
        LineCase{"InvalidUtf8", line("{\"id\":11,\"method\":\"\xff\"}"), parseError()}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JsonRpcLineServer, NotificationsRunNothing) {
    std::vector<std::string> calls;
    auto server = testServer(JsonRpcLineServer::ReplyForm::asBuilt, &calls);
    EXPECT_EQ(serve(server, {"{\"method\":\"ping\"}\n{\"method\":\"throws\",\"params\":{}}\n{\"id\":1,"
                             "\"method\":\"ping\"}\n"}),
              R"({"jsonrpc":"2.0","id":1,"result":{}})"
              "\n");
    EXPECT_EQ(calls, std::vector<std::string>{"ping"});
}

struct FormCase {
    const char* name;
    JsonRpcLineServer::ReplyForm form;
    std::string reply;
};

class ReplyForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ReplyForms, WriteOneCompactLine) {
    auto server = testServer(GetParam().form);
    EXPECT_EQ(
        server.handle(R"({"id":"a/b","method":"echo","params":{"path":"/x","line":"1\n2","accent":"\u00e9"}})"
                      "\r"),
        GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    JsonRpcLineServer, ReplyForms,
    ::testing::Values(
        FormCase{
            "AsBuilt", JsonRpcLineServer::ReplyForm::asBuilt,
            R"({"jsonrpc":"2.0","id":"a/b","result":{"z":1,"params":{"accent":"é","line":"1\n2","path":"/x"}}})"},
        FormCase{
            "SortedEscapedSlashes", JsonRpcLineServer::ReplyForm::sortedEscapedSlashes,
            R"({"id":"a\/b","jsonrpc":"2.0","result":{"params":{"accent":"é","line":"1\n2","path":"\/x"},"z":1}})"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JsonRpcLineServer, InvalidUtf8InAResultIsReplaced) {
    JsonRpcLineServer server(JsonRpcLineServer::ReplyForm::asBuilt);
    server.addMethod("bytes", [](const json&) {
        return ordered_json{{"text", "a\xff"
                                     "b"}};
    });
    EXPECT_EQ(server.handle(R"({"id":1,"method":"bytes"})"),
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"text\":\"a\xEF\xBF\xBD"
              "b\"}}");
}

TEST(JsonRpcLineServer, SmallerLimitsApply) {
    JsonRpcLineServer server(JsonRpcLineServer::ReplyForm::asBuilt, {32, 2});
    server.addMethod("ping", [](const json&) { return ordered_json::object(); });
    std::ostringstream out;
    std::istringstream in(R"({"id":1,"method":"ping","pad":"..."})"
                          "\n"
                          R"({"id":2,"params":{"a":[]}})"
                          "\n"
                          R"({"id":3,"method":"ping"})"
                          "\n");
    server.serve(in, out);
    EXPECT_EQ(out.str(), parseError("Parse error: message longer than 32 bytes") + parseError() +
                             R"({"jsonrpc":"2.0","id":3,"result":{}})"
                             "\n");
}

} // namespace
