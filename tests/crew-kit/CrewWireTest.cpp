#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "crew-kit/CrewOp.h"
#include "crew-kit/CrewWire.h"

namespace kelvra::crew {
namespace {

struct RequestRow {
    const char* name;
    std::string line;
    std::optional<CrewRequest> expected;
};

class CrewWireRequestDecode : public ::testing::TestWithParam<RequestRow> {};

TEST_P(CrewWireRequestDecode, ReadsOrRefuses) {
    EXPECT_EQ(CrewWire::decodeRequest(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewWireRequestDecode,
    ::testing::Values(
        RequestRow{"OpAloneIsVersionOneWithNoArgs", R"({"op":"list"})", CrewRequest("list")},
        RequestRow{"OtherVersionReadAlike", R"({"v":2,"op":"list"})",
                   [] { CrewRequest r("list"); r.v = 2; return r; }()},
        RequestRow{"NullVersionIsOne", R"({"v":null,"op":"list"})", CrewRequest("list")},
        RequestRow{"UnknownOpStillDecodes", R"({"op":"dance","args":{"a":"b"}})", CrewRequest("dance", {{"a", "b"}})},
        RequestRow{"NullsReadAsAbsent", R"({"op":"whoami","args":null,"pane":null,"token":null,"client":null})",
                   CrewRequest("whoami")},
        RequestRow{"AllFields", R"({"op":"send","args":{"to":"all","message":"hi"},"pane":"P","token":"T","client":"cli","extra":[1]})",
                   CrewRequest("send", {{"to", "all"}, {"message", "hi"}}, "P", "T", "cli")},
        RequestRow{"NumberArgumentRefused", R"({"op":"read","args":{"lines":5}})", std::nullopt},
        RequestRow{"NestedArgumentRefused", R"({"op":"read","args":{"name":{"x":"y"}}})", std::nullopt},
        RequestRow{"ArgsNotObjectRefused", R"({"op":"read","args":["x"]})", std::nullopt},
        RequestRow{"MissingOpRefused", R"({"ok":true,"text":"hi"})", std::nullopt},
        RequestRow{"OpNotStringRefused", R"({"op":3})", std::nullopt},
        RequestRow{"PaneWrongTypeRefused", R"({"op":"list","pane":7})", std::nullopt},
        RequestRow{"VersionTextRefused", R"({"v":"1","op":"list"})", std::nullopt},
        RequestRow{"EmptyLineRefused", "", std::nullopt},
        RequestRow{"ArrayRefused", R"([{"op":"list"}])", std::nullopt},
        RequestRow{"NotJsonRefused", "op=list", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct ResponseRow {
    const char* name;
    std::string line;
    std::optional<CrewResponse> expected;
};

class CrewWireResponseDecode : public ::testing::TestWithParam<ResponseRow> {};

TEST_P(CrewWireResponseDecode, ReadsOrRefuses) {
    EXPECT_EQ(CrewWire::decodeResponse(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewWireResponseDecode,
    ::testing::Values(
        ResponseRow{"Minimal", R"({"ok":false,"text":"no"})", CrewResponse::failure("no")},
        ResponseRow{"NullRecognizedIsAbsent", R"({"ok":true,"text":"","recognized":null})", CrewResponse::success("")},
        ResponseRow{"FalseRecognizedKept", R"({"ok":true,"text":"","recognized":false})",
                    CrewResponse{true, "", false, std::nullopt, std::nullopt, std::nullopt}},
        ResponseRow{"Greeting", R"({"ok":true,"text":"hi","recognized":true,"name":"Ada","role":"worker","instructions":"go"})",
                    CrewResponse{true, "hi", true, "Ada", "worker", "go"}},
        ResponseRow{"MissingTextRefused", R"({"ok":true})", std::nullopt},
        ResponseRow{"OkAsTextRefused", R"({"ok":"true","text":"x"})", std::nullopt},
        ResponseRow{"RecognizedAsTextRefused", R"({"ok":true,"text":"x","recognized":"yes"})", std::nullopt},
        ResponseRow{"TruncatedJsonRefused", R"({"ok":true,"text":"x")", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewWire, FailureIsWrittenWithOkAndTextOnlyAndReadsBack) {
    const auto line = CrewWire::encodeLine(CrewResponse::failure("Nope."));
    ASSERT_TRUE(line);
    const auto object = nlohmann::json::parse(*line);
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(CrewWire::decodeResponse(line->substr(0, line->size() - 1)), CrewResponse::failure("Nope."));
}

TEST(CrewWire, RequestLineIsCompactWithUnescapedSlashesAndOneLineFeed) {
    const auto line = CrewWire::encodeLine(CrewRequest(CrewOp::send, {{"message", "/tmp/a\nü"}}));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("/tmp/a"), std::string::npos);
    EXPECT_EQ(line->find("\\/"), std::string::npos);
    EXPECT_EQ(line->find(' '), std::string::npos) << "no spaces between tokens";
    EXPECT_NE(line->find("ü"), std::string::npos) << "non-ASCII as UTF-8 bytes";
    EXPECT_NE(line->find("\\n"), std::string::npos);
    EXPECT_EQ(line->find('\n'), line->size() - 1);
    const auto object = nlohmann::json::parse(*line);
    EXPECT_EQ(object["v"], 1);
    EXPECT_EQ(object["op"], "send");
    EXPECT_FALSE(object.contains("pane"));
    EXPECT_FALSE(object.contains("client"));
}

TEST(CrewWire, EmptyArgumentsAreStillWritten) {
    const auto object = nlohmann::json::parse(*CrewWire::encodeLine(CrewRequest(CrewOp::list)));
    ASSERT_TRUE(object.contains("args"));
    EXPECT_TRUE(object["args"].is_object());
    EXPECT_TRUE(object["args"].empty());
}

TEST(CrewOps, RawValuesRoundTripExactlyAndOnlyReadOnlyOpsRepeat) {
    std::vector<std::string> repeatable;
    for (CrewOp op : CrewOps::allCases) {
        EXPECT_EQ(CrewOps::fromRawValue(CrewOps::rawValue(op)), op);
        if (CrewOps::isSafeToRepeat(op))
            repeatable.emplace_back(CrewOps::rawValue(op));
    }
    EXPECT_EQ(repeatable, (std::vector<std::string>{"hello", "whoami", "list", "read"}));
    EXPECT_FALSE(CrewOps::fromRawValue("List"));
    EXPECT_FALSE(CrewOps::fromRawValue(""));
}

} // namespace
} // namespace kelvra::crew
