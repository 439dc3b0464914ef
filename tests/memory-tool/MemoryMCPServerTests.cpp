#include "memory-kit/MemoryMCPServer.h"

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelvra;
using namespace kelvra::memory;
using kelvra::test::TempDir;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const Date kNow = *IsoDate::parse("2025-03-04T17:05:09Z");

class ServerTest : public ::testing::Test {
protected:
    TempDir dir;
    MemoryMCPServer server{MemoryMCPServer::Config{MemoryNoteStore(dir.path() / "memory"), {dir.path() / "sessions"},
                                                   "kelvra-memory", "1.1.0"}};

    void SetUp() override {
        server.setClock([] { return kNow; });
    }

    json call(const std::string& tool, json arguments) {
        const json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                           {"params", {{"name", tool}, {"arguments", std::move(arguments)}}}};
        const auto reply = server.handle(request.dump());
        EXPECT_TRUE(reply);
        return json::parse(*reply);
    }
    // The tool's text, with isError checked.
    std::string text(const std::string& tool, json arguments, bool expectError = false) {
        const json reply = call(tool, std::move(arguments));
        EXPECT_EQ(reply["result"]["isError"], expectError) << reply.dump();
        EXPECT_EQ(reply["result"]["content"].size(), 1u);
        EXPECT_EQ(reply["result"]["content"][0]["type"], "text");
        return reply["result"]["content"][0]["text"].get<std::string>();
    }
};

struct RawCase {
    const char* name;
    std::string line;
    std::optional<std::string> reply;
};

class RawTable : public ServerTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawTable, AnswersExactly) { EXPECT_EQ(server.handle(GetParam().line), GetParam().reply); }

INSTANTIATE_TEST_SUITE_P(
    MemoryMCPServer, RawTable,
    ::testing::Values(
        RawCase{"Notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        RawCase{"ToolCallWithoutIdRunsNothing",
                R"({"method":"tools/call","params":{"name":"memory_write","arguments":{"name":"x","body":"b"}}})",
                std::nullopt},
        RawCase{"PingNumberId", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        RawCase{"StringId", R"({"id":"a/b","method":"ping"})", R"({"id":"a\/b","jsonrpc":"2.0","result":{}})"},
        RawCase{"NullId", R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        RawCase{"ObjectId", R"({"id":{"k":[1,true]},"method":"ping"})",
                R"({"id":{"k":[1,true]},"jsonrpc":"2.0","result":{}})"},
        RawCase{"FloatId", R"({"id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        RawCase{"EmptyBatch", "[]", R"({"error":{"code":-32600,"message":"Batch requests are not supported"},"id":null,"jsonrpc":"2.0"})"},
        RawCase{"Batch", R"([{"id":1,"method":"ping"}])",
                R"({"error":{"code":-32600,"message":"Batch requests are not supported"},"id":null,"jsonrpc":"2.0"})"},
        RawCase{"BareNumber", "42", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        RawCase{"SyntaxError", R"({"id":1,"method":)", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        RawCase{"InvalidUtf8", "{\"id\":1,\"method\":\"\xff\"}",
                R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        RawCase{"MissingMethod", R"({"id":1})",
                R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        RawCase{"MethodIsCaseSensitive", R"({"id":1,"method":"Initialize"})",
                R"({"error":{"code":-32601,"message":"Method not found: Initialize"},"id":1,"jsonrpc":"2.0"})"},
        RawCase{"OldJsonRpcVersionIsServed", R"({"jsonrpc":"1.0","id":2,"method":"ping"})",
                R"({"id":2,"jsonrpc":"2.0","result":{}})"},
        RawCase{"ToolCallWithoutName", R"({"id":3,"method":"tools/call","params":[1]})",
                R"({"error":{"code":-32602,"message":"tools\/call requires a tool name"},"id":3,"jsonrpc":"2.0"})"},
        RawCase{"UnknownTool", R"({"id":4,"method":"tools/call","params":{"name":"memory_delete"}})",
                R"({"error":{"code":-32602,"message":"Unknown tool: memory_delete"},"id":4,"jsonrpc":"2.0"})"}),
    [](const auto& row) { return row.param.name; });

struct VersionCase {
    const char* name;
    std::string params;
    std::string negotiated;
};

class VersionTable : public ServerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTable, NegotiatesTheProtocolVersion) {
    const auto reply = server.handle(R"({"id":0,"method":"initialize","params":)" + GetParam().params + "}");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("\"kelvra-memory\""), std::string::npos) << "the app's probe looks for this string";
    const json result = json::parse(*reply)["result"];
    EXPECT_EQ(result["protocolVersion"], GetParam().negotiated);
    EXPECT_EQ(result["capabilities"], json::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(result["serverInfo"], json::parse(R"({"name":"kelvra-memory","title":"Kelvra Memory","version":"1.1.0"})"));
    EXPECT_TRUE(result["instructions"].get<std::string>().starts_with("Project memory shared by every agent"));
}

INSTANTIATE_TEST_SUITE_P(MemoryMCPServer, VersionTable,
                         ::testing::Values(VersionCase{"Newest", R"({"protocolVersion":"2025-11-25"})", "2025-11-25"},
                                           VersionCase{"Default", R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
                                           VersionCase{"Older", R"({"protocolVersion":"2024-11-05"})", "2025-06-18"},
                                           VersionCase{"NotAString", R"({"protocolVersion":3})", "2025-06-18"},
                                           VersionCase{"ParamsNotAnObject", "\"x\"", "2025-06-18"}),
                         [](const auto& row) { return row.param.name; });

TEST_F(ServerTest, AbsurdNestingIsAParseErrorNotACrash) {
    const std::string deep = "{\"id\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"method\":\"ping\"}";
    EXPECT_EQ(server.handle(deep), R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
    const std::string bracketsInString = "{\"id\":\"" + std::string(1000, '[') + "\",\"method\":\"ping\"}";
    EXPECT_NE(server.handle(bracketsInString)->find("\"result\":{}"), std::string::npos);
}

TEST_F(ServerTest, ToolsListHasTheSixToolsInOrder) {
    const json tools = json::parse(*server.handle(R"({"id":1,"method":"tools/list"})"))["result"]["tools"];
    std::vector<std::string> names;
    for (const auto& tool : tools) {
        names.push_back(tool["name"]);
        EXPECT_EQ(tool.size(), 4u);
        EXPECT_EQ(tool["inputSchema"]["type"], "object");
        EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"memory_list", "memory_search", "memory_read", "memory_write",
                                               "memory_append", "session_recall"}));
    EXPECT_EQ(tools[0]["inputSchema"].size(), 2u);
    EXPECT_EQ(tools[3]["inputSchema"]["required"], json::parse(R"(["name","description","body"])"));
    EXPECT_EQ(tools[3]["inputSchema"]["properties"]["type"]["enum"],
              json::parse(R"(["decision","fix","gotcha","reference","session","note"])"));
    EXPECT_FALSE(tools[5]["inputSchema"].contains("required"));
}

TEST_F(ServerTest, ReplyWithLineBreaksAndSlashesStaysOneLine) {
    text("memory_write", {{"name", "paths"}, {"description", "d"}, {"body", "a/b\nc\r\nd\u2028e"}});
    const auto reply = server.handle(R"({"id":1,"method":"tools/call","params":{"name":"memory_read","arguments":{"name":"paths"}}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->find('\n'), std::string::npos);
    EXPECT_EQ(reply->find('\r'), std::string::npos);
    EXPECT_NE(reply->find("a\\/b\\nc"), std::string::npos);
}

TEST_F(ServerTest, WriteSlugsTheNameAndRefusesToOverwrite) {
    EXPECT_EQ(text("memory_write", {{"name", "Auth Token Refresh"}, {"description", "  first\n"}, {"type", "Decision"},
                                    {"body", "\n body \n"}}),
              "Saved memory \"auth-token-refresh\".");
    const auto stored = MemoryNoteStore(dir.path() / "memory").read("auth-token-refresh");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, MemoryNote::NoteType::note);
    EXPECT_EQ(stored->description, "first");
    EXPECT_EQ(stored->body, "body");
    EXPECT_EQ(stored->source, "agent");

    EXPECT_EQ(text("memory_write", {{"name", "auth-token-refresh"}, {"description", "x"}, {"body", "y"}}, true),
              "Memory \"auth-token-refresh\" already exists (note, 2025-03-04): first\nNot overwritten. Either "
              "memory_append to add to it, memory_write with replace: true to rewrite it deliberately, or choose a "
              "more specific name if this is a different fact.");
    EXPECT_EQ(MemoryNoteStore(dir.path() / "memory").read("auth-token-refresh"), stored);

    EXPECT_EQ(text("memory_write", {{"name", "auth-token-refresh"}, {"body", "z"}, {"replace", true}}),
              "Rewrote memory \"auth-token-refresh\".");
    EXPECT_EQ(text("memory_write", {{"name", "fresh"}, {"body", ""}, {"replace", true}, {"type", "fix"}}),
              "Saved memory \"fresh\" (nothing to replace \u2014 it is new).");
    EXPECT_EQ(text("memory_write", {{"name", "plain"}, {"body", "b"}, {"replace", "true"}}),
              "Saved memory \"plain\".");
}

TEST_F(ServerTest, RefusalOfAnUndescribedNoteSaysSo) {
    text("memory_write", {{"name", "bare"}, {"type", "gotcha"}});
    const std::string refusal = text("memory_write", {{"name", "bare"}}, true);
    EXPECT_TRUE(refusal.starts_with("Memory \"bare\" already exists (gotcha, 2025-03-04): (no description)\n"))
        << refusal;
}

struct InvalidNameCase {
    const char* name;
    json arguments;
    std::string expected;
};

class InvalidNameTable : public ServerTest, public ::testing::WithParamInterface<InvalidNameCase> {};

TEST_P(InvalidNameTable, WriteAndAppendQuoteTheRawName) {
    EXPECT_EQ(text("memory_write", GetParam().arguments, true), GetParam().expected);
    EXPECT_EQ(text("memory_append", GetParam().arguments, true), GetParam().expected);
    EXPECT_FALSE(fs::exists(dir.path() / "memory"));
}

INSTANTIATE_TEST_SUITE_P(
    MemoryMCPServer, InvalidNameTable,
    ::testing::Values(
        InvalidNameCase{"NoAsciiLetter", {{"name", "\u65e5\u672c"}, {"body", "b"}},
                        "Invalid memory name \"\u65e5\u672c\" \u2014 use kebab-case (a-z, 0-9, dashes)."},
        InvalidNameCase{"Missing", {{"body", "b"}}, "Invalid memory name \"\" \u2014 use kebab-case (a-z, 0-9, dashes)."},
        InvalidNameCase{"NotAString", {{"name", 5}, {"body", "b"}},
                        "Invalid memory name \"\" \u2014 use kebab-case (a-z, 0-9, dashes)."}),
    [](const auto& row) { return row.param.name; });

TEST_F(ServerTest, ReadDoesNotSlugTheName) {
    text("memory_write", {{"name", "auth-token"}, {"body", "b"}});
    EXPECT_EQ(text("memory_read", {{"name", "Auth Token"}}, true), "No memory named \"Auth Token\".");
    EXPECT_EQ(text("memory_read", {{"name", "../memory/auth-token"}}, true),
              "No memory named \"../memory/auth-token\".");
    EXPECT_TRUE(text("memory_read", {{"name", "auth-token"}}).starts_with("---\nname: auth-token\n"));
}

TEST_F(ServerTest, AppendTextsAndCount) {
    EXPECT_EQ(text("memory_append", {{"name", "Nope"}, {"body", "x"}}, true),
              "No memory named \"nope\" to append to. Use memory_write to create it.");
    text("memory_write", {{"name", "n"}, {"body", "caf\u00e9"}});
    EXPECT_EQ(text("memory_append", {{"name", "n"}, {"body", "  \n"}}, true),
              "Could not append: Nothing to append \u2014 the body is empty.");
    // "café" + "\n\n## Update 2025-03-04\n\n" + "more": 4 + 24 + 4 characters.
    EXPECT_EQ(text("memory_append", {{"name", "n"}, {"body", "more"}, {"description", "new"}}),
              "Appended to memory \"n\" (now 32 chars).");
    EXPECT_EQ(text("memory_list", json::object()), "# Memory index\n- [n](n.md) \u2014 new");
}

TEST_F(ServerTest, SearchBlocksAndMatchLineCut) {
    EXPECT_EQ(text("memory_search", {{"query", ""}}), "No matches.");
    text("memory_write", {{"name", "cache-gotcha"}, {"description", "Cold cache"}, {"body", "intro\n  " + std::string(300, 'x') + " cache"}});
    text("memory_write", {{"name", "other"}, {"description", "About the cache layer"}, {"body", "nothing"}});
    EXPECT_EQ(text("memory_search", {{"query", "a b c"}}), "No matches.");
    EXPECT_EQ(text("memory_search", {{"query", "cache"}}),
              "## cache-gotcha\nCold cache\n\u2026" + std::string(200, 'x') + "\n\n## other\nAbout the cache layer");
}

TEST_F(ServerTest, ListOfAnEmptyStore) { EXPECT_EQ(text("memory_list", json::object()), "No memories yet."); }

TEST_F(ServerTest, WriteIntoAnUnwritableRootIsAnErrorResult) {
    dir.write("blocked", "a file");
    MemoryMCPServer blocked(MemoryMCPServer::Config{MemoryNoteStore(dir.path() / "blocked/memory"), {}, "k", "1"});
    const json reply = json::parse(*blocked.handle(
        R"({"id":1,"method":"tools/call","params":{"name":"memory_write","arguments":{"name":"x","body":"b"}}})"));
    EXPECT_EQ(reply["result"]["isError"], true);
    EXPECT_TRUE(reply["result"]["content"][0]["text"].get<std::string>().starts_with("Could not save: "));
}

class RecallTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        for (int i = 0; i < 12; ++i) {
            const fs::path path = dir.write("sessions/agent/s" + std::to_string(10 + i) + ".log", "j" + std::to_string(i));
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(100 - i));
        }
    }
    std::size_t sessionsFor(json limit) {
        json arguments = json::object();
        if (!limit.is_null())
            arguments["limit"] = limit;
        const std::string recall = text("session_recall", arguments);
        std::size_t count = 0;
        for (auto at = recall.find("## Session "); at != std::string::npos; at = recall.find("## Session ", at + 1))
            ++count;
        return count;
    }
};

TEST_F(RecallTest, LimitIsClampedAndDefaults) {
    EXPECT_EQ(sessionsFor(0), 1u);
    EXPECT_EQ(sessionsFor(-5), 1u);
    EXPECT_EQ(sessionsFor(50), 10u);
    EXPECT_EQ(sessionsFor("5"), 3u);
    EXPECT_EQ(sessionsFor(nullptr), 3u);
    EXPECT_TRUE(text("session_recall", {{"limit", 1}}).starts_with("## Session agent/s21\n"));
}

TEST_F(ServerTest, RecallWithoutSessionFolders) {
    MemoryMCPServer bare(MemoryMCPServer::Config{MemoryNoteStore(dir.path() / "m"), {}, "k", "1"});
    const json reply = json::parse(*bare.handle(R"({"id":1,"method":"tools/call","params":{"name":"session_recall"}})"));
    EXPECT_EQ(reply["result"]["content"][0]["text"], "No recorded sessions for this repository yet.");
}

} // namespace
